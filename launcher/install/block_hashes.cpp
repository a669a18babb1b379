/*
 * Computes the two hashes of a block, a cheap rolling one and a shortened SHA-256, and converts
 * them to and from the fixed-width text records of a block list. blockRecordOf writes the layout
 * that blockRecord reads, so the two must change together. A search compares the weak hash first
 * and computes the strong prefix only where that agrees.
 */
#include "install/block_hashes.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>

namespace cvn {

std::uint64_t rollingHash(const unsigned char* bytes, std::size_t count)
{
    // Eight bytes per step keep the multiplications independent of each other:
    // h * P^8 + b0 * P^7 + ... + b6 * P + b7 equals eight single steps, and only the
    // first product waits for the previous step.
    constexpr std::uint64_t p1 = kRollingPrime;
    constexpr std::uint64_t p2 = p1 * p1;
    constexpr std::uint64_t p3 = p2 * p1;
    constexpr std::uint64_t p4 = p2 * p2;
    constexpr std::uint64_t p5 = p4 * p1;
    constexpr std::uint64_t p6 = p4 * p2;
    constexpr std::uint64_t p7 = p4 * p3;
    constexpr std::uint64_t p8 = p4 * p4;
    const unsigned char* b = bytes;
    std::uint64_t h = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8, b += 8)
        h = h * p8 + ((b[0] * p7 + b[1] * p6) + (b[2] * p5 + b[3] * p4)) + ((b[4] * p3 + b[5] * p2) + (b[6] * p1 + b[7]));
    // The remaining bytes go one at a time: of 19 bytes, two steps above take 16 and this loop
    // takes 3.
    for (; i < count; ++i)
        h = h * p1 + bytes[i];
    return h;
}

std::uint64_t rollingPower(std::uint64_t exponent)
{
    // Squares base once per bit of the exponent and multiplies in the set bits: 5 is binary 101,
    // so the result is P * P^4. Exponent 0 gives 1.
    std::uint64_t result = 1;
    std::uint64_t base = kRollingPrime;
    while (exponent) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

StrongPrefix strongPrefixOf(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes, count, digest);
    StrongPrefix prefix;
    for (std::size_t i = 0; i < kStrongPrefixLength / 2; ++i) {
        prefix[2 * i] = kDigits[digest[i] >> 4];
        prefix[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return prefix;
}

std::int64_t BlockLayout::end(std::int64_t index) const
{
    // The last block may be short: 10 bytes in blocks of 4 end at 4, 8 and 10.
    return std::min((index + 1) * blockSize, fileSize);
}

BlockRecord blockRecord(const ManifestBlocks& blocks, std::int64_t index)
{
    // Record 2 starts at character 48. An index past the text makes substr throw.
    const std::string_view record = std::string_view(blocks.hashes).substr(index * kBlockRecordSize, kBlockRecordSize);
    std::uint32_t weak = 0;
    bool hex = true;
    for (const char c : record.substr(0, 8)) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            hex = false;
        // A bad character shifts in a 0, but hex is then false and the whole value is dropped.
        weak = (weak << 4) | digit;
    }
    return {hex ? std::optional(weak) : std::nullopt, record.substr(8)};
}

std::string blockRecordOf(const unsigned char* bytes, std::size_t count)
{
    // Eight digits and the terminating zero; only the digits are kept. Zero padding holds the
    // strong prefix at character 8: 0x1f becomes "0000001f".
    char weak[9];
    std::snprintf(weak, sizeof weak, "%08x", static_cast<unsigned>(weakHashOf(rollingHash(bytes, count))));
    std::string record(weak, 8);
    record += asText(strongPrefixOf(bytes, count));
    return record;
}

} // namespace cvn
