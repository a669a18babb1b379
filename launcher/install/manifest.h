#pragma once
// A manifest describes one build of one game: its version, its executable, every file
// with size and SHA-256, optional per-block hashes for large files, which files are
// state files, and which files earlier builds had that must go. Only a manifest whose
// Ed25519 signature verifies is ever parsed; everything the install engine does starts
// from one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvn {

// The per-block hashes of a large file. Block i covers bytes [i * size, min((i + 1) *
// size, file size)); the record of block i is hashes[24 i, 24 i + 24): the block's weak
// rolling hash as 8 hex digits, then the first 16 hex digits of its SHA-256.
struct ManifestBlocks {
    std::int64_t size = 0; // block length in bytes, > 0
    std::string hashes;    // 24 characters per block, length a multiple of 24

    std::int64_t blockCount() const { return static_cast<std::int64_t>(hashes.size() / 24); }
    bool operator==(const ManifestBlocks&) const = default;
};

struct ManifestFile {
    std::string path;   // relative to the game folder, "/" or "\" separators as published
    std::int64_t size = 0;
    std::string sha256; // lower-case hex of the whole file
    std::optional<ManifestBlocks> blocks;
    std::optional<std::string> src; // build folder on the download server when not the version's
    bool force = false;
    bool state = false; // meaningful when stateRules >= 1

    bool operator==(const ManifestFile&) const = default;
};

struct Manifest {
    std::string version;
    std::int64_t totalBytes = 0;
    std::string executable; // "" when the build names none
    std::vector<ManifestFile> files;
    std::vector<std::string> removed;
    std::int64_t stateRules = 0;

    bool operator==(const Manifest&) const = default;
};

// A manifest as fetched from the service or read back from the game folder's copy.
struct FetchedManifest {
    std::string bytes;     // exactly the signed bytes
    std::string buildId;   // lower-case hex SHA-256 of bytes
    Manifest manifest;
    std::string signature; // the signature text exactly as received (base64)
};

} // namespace cvn
