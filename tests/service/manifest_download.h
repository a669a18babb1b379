#pragma once
// What a launcher does with a build, done by the tests' own client: take the signed
// manifest answer apart and fetch every file it lists by byte ranges, from whichever
// server holds the download tree.

#include <string>
#include <vector>

#include "test_client.h"

namespace cvn::test {

// The manifest of a `GET /v1/me/games/<id>/manifest` answer; null unless its
// signature verifies with publicKey (service.json's).
Json signedManifestOf(const HttpResult& answer, const std::string& publicKey);

// Fetches every file of manifest from downloadPath + "<game>/<folder>/files/<path>"
// in 1 MiB ranges and answers one line per file that did not come back as 206 parts
// adding up to its size and SHA-256 (empty: every file matches).
std::vector<std::string> filesNotMatching(const TestClient& downloads, const std::string& downloadPath, const Json& manifest);

} // namespace cvn::test
