/*
 * Turns bytes into base64 text and back, with one encoder and one decoder shared by both
 * alphabets. The public functions pick the alphabet and deal with padding: the encoder adds it on
 * request, and the standard decoder strips it before the shared decoder runs. Decoding fails as a
 * whole, so no partial result comes out.
 */
#include "service/common/base64.h"

#include <array>
#include <cstdint>

namespace cvn::service {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes: "Man" is
        // 0x4D616E, giving 19, 22, 5, 46, or "TWFu".
        const std::uint32_t n = std::uint8_t(bytes[i]) << 16 | std::uint8_t(bytes[i + 1]) << 8 | std::uint8_t(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left over gives two characters and two '=', so "M" becomes "TQ=="; two bytes give
    // three characters and one '='.
    if (rest > 0) {
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        if (rest == 2)
            n |= std::uint8_t(bytes[i + 1]) << 8;
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        if (rest == 2)
            out += alphabet[n >> 6 & 63];
        if (pad)
            out.append(3 - rest, '=');
    }
    return out;
}

// text without padding; its length modulo 4 must not be 1, and the bits that the last
// character carries beyond the data must be zero.
std::optional<std::string> decode(std::string_view text, std::string_view alphabet)
{
    std::array<int, 256> value{};
    value.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        value[std::uint8_t(alphabet[i])] = int(i);
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = value[std::uint8_t(c)];
        if (v < 0)
            return std::nullopt;
        // Old bits may fall off the top, since at most the low 12 are still pending here.
        buffer = (buffer << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    // "TQ" decodes to "M", but "TR" leaves the spare bits 0001 and is refused.
    if ((buffer & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace

std::string encodeBase64(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // A third '=' or one further inside stays in the text and fails the alphabet lookup.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    return decode(text.substr(0, text.size() - padding), kStandard);
}

std::string encodeBase64Url(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

std::optional<std::string> decodeBase64Url(std::string_view text) { return decode(text, kUrlSafe); }

} // namespace cvn::service
