/*
 * Converts between bytes and base64 text. Both encoders share one routine that differs only in
 * alphabet and padding, while the decoder accepts the padded standard form alone and looks
 * characters up in a table built at compile time.
 */
#include "net/base64.h"

#include <array>
#include <cstdint>

namespace cvn {
namespace {

constexpr std::string_view kStandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::uint8_t kInvalid = 0xFF;

// The inverse of the alphabet: 'A' gives 0 and '/' gives 63. Real values stay below 64, so
// kInvalid cannot be mistaken for one.
constexpr std::array<std::uint8_t, 256> standardDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kStandardAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kStandardAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kDecodeTable = standardDecodeTable();

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes become four 6-bit indexes: "Man" is 0x4D616E, which splits into 19, 22, 5,
        // 46 and gives "TWFu".
        const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[group >> 18 & 0x3F];
        out += alphabet[group >> 12 & 0x3F];
        out += alphabet[group >> 6 & 0x3F];
        out += alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return out;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2)
        group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += alphabet[group >> 18 & 0x3F];
    out += alphabet[group >> 12 & 0x3F];
    if (rest == 2)
        out += alphabet[group >> 6 & 0x3F];
    // One left-over byte gives two characters and "==", two give three characters and "=".
    if (pad)
        out.append(3 - rest, '=');
    return out;
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    return encode(bytes, kStandardAlphabet, true);
}

std::string base64UrlEncodeNoPad(std::string_view bytes)
{
    return encode(bytes, kUrlAlphabet, false);
}

// "TQ==" carries 12 bits: 0x4D ("M") and four zero bits. "TR==" would leave 0001 over and is
// refused.
std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least four characters here, so size() - 2 is in range. Any further
    // "=" counts as data and fails the table lookup.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(text[i])];
        if (value == kInvalid)
            return std::nullopt;
        // At most 12 bits are pending at a time, so the mask drops only bits already written out.
        bits = (bits << 6 | value) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>(bits >> bitCount & 0xFF);
        }
    }
    // The leftover bits of a padded group must be zero.
    if (bitCount > 0 && (bits & ((1u << bitCount) - 1)) != 0)
        return std::nullopt;
    return out;
}

} // namespace cvn
