#pragma once
// One read of a file gives everything a manifest says about it: its size, its SHA-256
// and, when asked, its block list. A block list has one 24-character record per block
// of blockSize bytes (the last block may be shorter): the block's weak hash as 8
// lower-case hex digits, then the first 16 lower-case hex digits of its SHA-256. The
// weak hash is the upper 32 bits of the rolling hash h = h * P + byte over the block's
// bytes (unsigned 64-bit, wrapping, h starting at 0, P = 0x100000001B3), the hash a
// launcher slides over its old copy of the file to find blocks it already has.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cvn::service {

constexpr std::uint64_t kRollingHashPrime = 0x100000001B3ull;
constexpr std::size_t kBlockRecordLength = 24;

// The rolling hash of bytes, continuing from h (0 for a fresh block).
std::uint64_t rollingHash(std::string_view bytes, std::uint64_t h = 0);

struct FileDigest {
    std::int64_t size = 0;
    std::string sha256;      // lower-case hex
    std::string blockHashes; // empty unless blocks were asked for
};

// Reads the file once, in large pieces. blockSize 0: no block list. Throws
// std::runtime_error naming the file when it cannot be read.
FileDigest digestFile(const std::filesystem::path& path, std::int64_t blockSize);

struct DigestJob {
    std::filesystem::path path;
    std::int64_t blockSize = 0; // 0: no block list
};

struct DigestOutcome {
    FileDigest digest;
    std::string error; // set when the file could not be read
};

// Digests every job, a worker thread per core (workers 0) taking the largest files
// first; answers the outcomes in the jobs' order.
std::vector<DigestOutcome> digestFiles(const std::vector<DigestJob>& jobs, unsigned workers = 0);

} // namespace cvn::service
