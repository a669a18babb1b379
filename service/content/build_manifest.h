#pragma once
// The manifest of one build, as the publisher writes it and the service hands it out.
// manifest.json holds exactly the bytes that are signed; the build id is the lower-case
// hex SHA-256 of those bytes. Serialisation is compact JSON with a fixed member order
//   {"slug", "version", "totalBytes", "executable"?, "stateRules", "files", "removed"}
// and per file
//   {"path", "size", "sha256", "blocks"?: {"size", "hashes"}, "src"?, "state"?, "force"?}
// where optional members appear only when they say something ("state" and "force" only
// when true), files are sorted by path and "removed" is sorted: the same build always
// gives the same bytes.
//
// readBuildManifest reads a manifest back from disk (verify, publish, --previous) the
// way launchers read it, member by member: what a launcher installs is never refused
// for its form. Optional members that are absent, null or of another type mean what
// they mean to a launcher ("removed" an empty list, "stateRules" 0, "executable" and
// "src" none, "state" and "force" false, "blocks" no block list), elements of "removed"
// that are not text are skipped, and members nobody knows are ignored. Beyond what a
// launcher refuses, the reader refuses what would break a player's install: a path or
// "src" that some launcher platform cannot hold or that the download server will not
// serve, a file listed twice, a hash or block list that cannot describe the file, an
// executable that is not one of the files. It never trusts a manifest to name a place
// outside its tree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cvn::service {

struct BuildBlocks {
    std::int64_t size = 0; // block length in bytes
    std::string hashes;    // 24 characters per block
    bool operator==(const BuildBlocks&) const = default;
};

struct BuildFile {
    std::string path; // "/"-separated; launchers take a backslash in the manifest as one too
    std::int64_t size = 0;
    std::string sha256;
    std::optional<BuildBlocks> blocks;
    std::optional<std::string> src; // the build folder (a version) that holds the file
    bool state = false;
    bool force = false;
    bool operator==(const BuildFile&) const = default;
};

struct BuildManifest {
    std::string slug; // the game id
    std::string version;
    std::int64_t totalBytes = 0;
    std::optional<std::string> executable;
    std::int64_t stateRules = 1;
    std::vector<BuildFile> files;
    std::vector<std::string> removed; // "/"-separated, as file paths
    bool operator==(const BuildManifest&) const = default;
};

// A game id or a version as it appears in folder names and download addresses: 1 to
// 64 characters of letters, digits, ".", "-" and "_", not "." or "..".
bool isSafeName(std::string_view name);

// The signed bytes. Sorts files and removed entries first.
std::string serialiseBuildManifest(BuildManifest manifest);

// The manifest, or a one-line description of what is wrong with the bytes.
std::variant<BuildManifest, std::string> readBuildManifest(std::string_view bytes);

// Number of blocks of a file of size bytes: size / blockSize, rounded up.
std::int64_t blockCount(std::int64_t size, std::int64_t blockSize);

} // namespace cvn::service
