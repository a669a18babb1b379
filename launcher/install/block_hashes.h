#pragma once
// The per-block hashes of a manifest's block list and the rolling hash behind the weak
// part. Used to find blocks of a new build inside an old file (block reuse) and by the
// block transfer.
//
// Rolling hash of b0 … b(k-1): h = 0, then h = h * P + b for each byte, in wrapping
// unsigned 64-bit arithmetic, P = 0x100000001B3. The weak hash is h >> 32.

#include "install/manifest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

inline constexpr std::uint64_t kRollingPrime = 0x100000001B3ull;
inline constexpr std::size_t kBlockRecordSize = 24;     // 8 hex digits weak, 16 hex digits of SHA-256
inline constexpr std::size_t kStrongPrefixLength = 16;

// The rolling hash of bytes (wrapping arithmetic).
std::uint64_t rollingHash(const unsigned char* bytes, std::size_t count);

constexpr std::uint32_t weakHashOf(std::uint64_t rolling)
{
    return static_cast<std::uint32_t>(rolling >> 32);
}

// P^exponent, wrapping: the factor that removes the byte leaving a window of
// exponent + 1 bytes.
std::uint64_t rollingPower(std::uint64_t exponent);

// The first 16 lower-case hexadecimal digits of the SHA-256 of bytes (no allocation:
// block reuse computes one per matching window).
using StrongPrefix = std::array<char, kStrongPrefixLength>;
StrongPrefix strongPrefixOf(const unsigned char* bytes, std::size_t count);

constexpr std::string_view asText(const StrongPrefix& prefix)
{
    return {prefix.data(), prefix.size()};
}

// The geometry of a file's block list.
struct BlockLayout {
    std::int64_t blockSize = 0;
    std::int64_t fileSize = 0;

    std::int64_t count() const { return fileSize == 0 ? 0 : (fileSize + blockSize - 1) / blockSize; }
    std::int64_t start(std::int64_t index) const { return index * blockSize; }
    std::int64_t end(std::int64_t index) const; // one past the block's last byte
    bool isFull(std::int64_t index) const { return end(index) - start(index) == blockSize; }
};

// Record i of a block list's "hashes" text. The weak hash is none when its 8
// characters are not hexadecimal digits (such a block can never be matched).
struct BlockRecord {
    std::optional<std::uint32_t> weak;
    std::string_view strongPrefix; // 16 characters, compared as exact text
};

// Record index (0 <= index < blocks.blockCount()); the view points into blocks.hashes.
BlockRecord blockRecord(const ManifestBlocks& blocks, std::int64_t index);

// The record a block list holds for a block of these bytes: the weak hash as 8
// lower-case hexadecimal digits, then the strong prefix.
std::string blockRecordOf(const unsigned char* bytes, std::size_t count);

} // namespace cvn
