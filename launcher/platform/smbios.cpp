#include "platform/smbios.h"

namespace cvn::platform {
namespace {

constexpr std::size_t kRawHeaderSize = 8;
constexpr std::size_t kStructureHeaderSize = 4;
constexpr unsigned char kSystemInformation = 1;
constexpr unsigned char kEndOfTable = 127;
constexpr std::size_t kUuidOffset = 8;
constexpr std::size_t kUuidSize = 16;
// A type 1 structure carries the UUID from SMBIOS 2.1 on, when it is longer than 24 bytes.
constexpr std::size_t kUuidMinimumEnd = kUuidOffset + kUuidSize;

std::string uuidText(std::string_view raw)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Byte order of the text: time_low, time_mid and time_hi are little-endian.
    static constexpr int kOrder[kUuidSize] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text;
    for (std::size_t i = 0; i < kUuidSize; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        const auto byte = static_cast<unsigned char>(raw[static_cast<std::size_t>(kOrder[i])]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace

std::optional<std::string> smbiosSystemUuid(std::string_view table)
{
    std::size_t position = kRawHeaderSize;
    while (position + kStructureHeaderSize <= table.size()) {
        const auto type = static_cast<unsigned char>(table[position]);
        const auto length = static_cast<unsigned char>(table[position + 1]);
        if (length < kStructureHeaderSize)
            return std::nullopt;
        if (type == kSystemInformation && length > kUuidMinimumEnd && table.size() - position >= kUuidMinimumEnd)
            return uuidText(table.substr(position + kUuidOffset, kUuidSize));
        if (type == kEndOfTable)
            return std::nullopt;
        // Skip the formatted area, then the strings, which end with a double zero.
        position += length;
        while (position + 1 < table.size() && (table[position] != 0 || table[position + 1] != 0))
            ++position;
        position += 2;
    }
    return std::nullopt;
}

} // namespace cvn::platform
