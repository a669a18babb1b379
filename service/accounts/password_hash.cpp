/*
 * Makes and checks salted scrypt hashes held as six parts separated by dollar signs. Hashing draws
 * a new salt and writes the cost beside the result; checking splits the text, reads cost and salt
 * back and derives again. Both go through the same derivation, so equal inputs give equal hashes.
 */
#include "service/accounts/password_hash.h"

#include <charconv>
#include <vector>

#include <openssl/evp.h>

#include "service/common/base64.h"
#include "service/common/crypto.h"

namespace cvn::service {
namespace {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kHashSize = 32;
// The memory limit handed to scrypt, which needs roughly 128 * N * r bytes: at the default cost,
// 128 * 32768 * 8 is 32 MiB.
constexpr std::uint64_t kMaxMemory = 256ull * 1024 * 1024;

std::string derive(std::string_view password, std::string_view salt, const ScryptCost& cost)
{
    std::string out(kHashSize, '\0');
    if (EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                       salt.size(), std::uint64_t(1) << cost.log2N, cost.r, cost.p, kMaxMemory,
                       reinterpret_cast<unsigned char*>(out.data()), out.size())
        != 1)
        throw CryptoError("scrypt failed");
    return out;
}

// Empty parts are kept, so "a$$b" gives three. The parts are views into text, which must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

template <typename T>
bool readNumber(std::string_view text, T& out)
{
    // Trailing characters or an out-of-range value fail, so "15x" is not read as 15.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::string hashPassword(std::string_view password, ScryptCost cost)
{
    const std::string salt = randomBytes(kSaltSize);
    return "scrypt$" + std::to_string(cost.log2N) + "$" + std::to_string(cost.r) + "$" + std::to_string(cost.p) + "$"
        + encodeBase64(salt) + "$" + encodeBase64(derive(password, salt, cost));
}

bool verifyPassword(std::string_view password, std::string_view encoded)
{
    const auto parts = split(encoded, '$');
    ScryptCost cost;
    // The part count is tested first because the later tests index into parts.
    if (parts.size() != 6 || parts[0] != "scrypt" || !readNumber(parts[1], cost.log2N) || !readNumber(parts[2], cost.r)
        || !readNumber(parts[3], cost.p))
        return false;
    // Bounds keep a damaged row from asking for hours of work or gigabytes of memory.
    if (cost.log2N < 10 || cost.log2N > 20 || cost.r < 1 || cost.r > 32 || cost.p < 1 || cost.p > 16)
        return false;
    const auto salt = decodeBase64(parts[4]);
    const auto expected = decodeBase64(parts[5]);
    if (!salt || !expected || expected->size() != kHashSize)
        return false;
    return equalConstantTime(derive(password, *salt, cost), *expected);
}

const std::string& decoyPasswordHash()
{
    // Made once, on the first call, which therefore takes one hash longer. It has the default
    // cost, so its timing matches stored hashes of that cost.
    static const std::string decoy = hashPassword(randomBytes(24));
    return decoy;
}

} // namespace cvn::service
