/*
 * Follows an offset stored inside a binary disk descriptor to a text field, checking both the
 * offset's own bytes and its target against the buffer before reading.
 */
#include "platform/storage_descriptor.h"

#include <cstdint>

namespace cvn::platform {
namespace {

constexpr std::size_t kSerialOffsetField = 24;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

} // namespace

std::optional<std::string> storageDescriptorSerial(std::string_view descriptor)
{
    if (descriptor.size() < kSerialOffsetField + 4)
        return std::nullopt;
    std::uint32_t offset = 0;
    // Bytes 10 02 00 00 (hex) give 0x210, or 528. The cast to unsigned char keeps a byte above 127
    // from spreading its sign into the higher bits.
    for (std::size_t i = 0; i < 4; ++i)
        offset |= static_cast<std::uint32_t>(static_cast<unsigned char>(descriptor[kSerialOffsetField + i])) << (8 * i);
    if (offset == 0 || offset >= descriptor.size())
        return std::nullopt;

    std::string_view raw = descriptor.substr(offset);
    raw = raw.substr(0, raw.find('\0'));
    const std::size_t first = raw.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return std::nullopt;
    raw = raw.substr(first, raw.find_last_not_of(kWhiteSpace) - first + 1);

    std::string serial;
    // The replacement is made byte by byte, so a two-byte character becomes two U+FFFD.
    for (char c : raw) {
        if (static_cast<unsigned char>(c) > 127)
            serial += kReplacementCharacter;
        else
            serial += c;
    }
    return serial;
}

} // namespace cvn::platform
