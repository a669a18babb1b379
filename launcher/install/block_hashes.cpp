#include "install/block_hashes.h"

#include "net/crypto.h"

#include <openssl/sha.h>

#include <algorithm>

namespace cvn {

std::uint64_t rollingHash(const unsigned char* bytes, std::size_t count)
{
    // Four bytes per step keep the multiplications independent of each other:
    // h * P^4 + b0 * P^3 + b1 * P^2 + b2 * P + b3 equals four single steps.
    constexpr std::uint64_t p1 = kRollingPrime;
    constexpr std::uint64_t p2 = p1 * p1;
    constexpr std::uint64_t p3 = p2 * p1;
    constexpr std::uint64_t p4 = p2 * p2;
    std::uint64_t h = 0;
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        h = h * p4 + bytes[i] * p3 + bytes[i + 1] * p2 + bytes[i + 2] * p1 + bytes[i + 3];
    for (; i < count; ++i)
        h = h * p1 + bytes[i];
    return h;
}

std::uint64_t rollingPower(std::uint64_t exponent)
{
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

std::string strongPrefixOf(const unsigned char* bytes, std::size_t count)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes, count, digest);
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), kStrongPrefixLength / 2));
}

std::int64_t BlockLayout::end(std::int64_t index) const
{
    return std::min((index + 1) * blockSize, fileSize);
}

BlockRecord blockRecord(const ManifestBlocks& blocks, std::int64_t index)
{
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
        weak = (weak << 4) | digit;
    }
    return {hex ? std::optional(weak) : std::nullopt, record.substr(8)};
}

} // namespace cvn
