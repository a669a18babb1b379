#pragma once
// Turns a folder of game files into a build of the download tree:
//   ROOT/<game>/<version>/files/<relative path>   the files this build brings
//   ROOT/<game>/<version>/manifest.json            the signed bytes (build_manifest.h)
//   ROOT/<game>/<version>/manifest.sig             base64 of the Ed25519 signature, one line
// Files are hashed on every core in one read each. Files of at least
// blockListMinBlocks blocks get a block list. With a previous build of the same game
// (a sibling folder), files whose path, size and SHA-256 are unchanged are not copied:
// their entries name the folder that already holds them through "src"; and "removed"
// lists every path the previous build had or removed that this one lacks. The build is
// assembled in a hidden sibling folder and renamed into place at the end, so a build
// folder is always complete; an existing build is never overwritten.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/common/crypto.h"

namespace cvn::service {

class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::int64_t kDefaultBlockSize = 1024 * 1024;
constexpr std::int64_t kMinBlockSize = 4096;
constexpr std::int64_t kMaxBlockSize = 256ll * 1024 * 1024;

struct BuildRequest {
    std::string gameId;
    std::string version;
    std::filesystem::path from;
    std::filesystem::path root;
    EVP_PKEY* signingKey = nullptr; // Ed25519
    std::optional<std::filesystem::path> previous; // ROOT/<game>/<older version>
    std::optional<std::string> executable;         // a relative path among the files
    std::vector<std::string> stateGlobs;
    std::vector<std::string> forceGlobs;
    std::int64_t blockSize = kDefaultBlockSize;
    std::int64_t blockListMinBlocks = 4;
};

struct BuildResult {
    std::filesystem::path folder;
    std::string buildId;
    std::int64_t totalBytes = 0;
    std::size_t files = 0;
    std::size_t copied = 0; // files written into this build's own folder
};

// Throws BuildError with a message for the publisher when the request or a file is not
// right; nothing is left behind then.
BuildResult writeBuild(const BuildRequest& request);

} // namespace cvn::service
