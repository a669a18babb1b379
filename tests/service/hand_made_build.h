#pragma once
// A build folder written by hand, as a publishing tool other than cvn-publish might
// write it: manifest.json holds exactly the given text, manifest.sig its Ed25519
// signature (base64, one line), and files/ the given files.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace cvn::test {

// files: relative path ("/"-separated) to content.
void writeHandMadeBuild(const std::filesystem::path& folder, std::string_view manifest, EVP_PKEY* signingKey,
                        const std::map<std::string, std::string>& files);

} // namespace cvn::test
