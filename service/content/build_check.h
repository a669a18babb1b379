#pragma once
// Checks a build folder (ROOT/<game>/<version>) the way a launcher will meet it: the
// signature over manifest.json verifies with the given key, the manifest reads as a
// launcher reads it (build_manifest.h) and names this game and version, and every
// file it lists is where the download address leads (its own files/ folder, or the
// one its "src" names), a plain file inside the tree with the listed size, SHA-256 and
// block list. Files the build folder holds but does not list count as problems too.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/content/build_manifest.h"

namespace cvn::service {

struct BuildCheck {
    std::vector<std::string> problems; // one line each; empty: the build is good
    std::string bytes;                 // manifest.json as signed
    std::string signature;             // manifest.sig's text, blanks trimmed
    std::string buildId;
    std::optional<BuildManifest> manifest;

    bool ok() const { return problems.empty() && manifest.has_value(); }
};

// rawPublicKey: the 32-byte Ed25519 key the build must verify with.
BuildCheck checkBuild(const std::filesystem::path& buildFolder, const std::string& rawPublicKey);

// Only the signature and the manifest (no file is read): what the service relies on
// when it hands a build out.
BuildCheck checkSignedManifest(const std::filesystem::path& buildFolder, const std::string& rawPublicKey);

} // namespace cvn::service
