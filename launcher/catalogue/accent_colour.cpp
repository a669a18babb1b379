/*
 * Reads a colour digit by digit into a 64-bit number and keeps the low 32 bits as ARGB.
 */
#include "catalogue/accent_colour.h"

#include <cstdint>
#include <string>

namespace cvn {

std::optional<ArgbColour> parseAccentColour(std::string_view text)
{
    std::string digits(text);
    // A second "#" is left in place and fails below as a non-hexadecimal character.
    if (const auto hash = digits.find('#'); hash != std::string::npos)
        digits.replace(hash, 1, "FF");
    // Sixteen digits of 4 bits fill the 64-bit value exactly, so the shift below loses none.
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return static_cast<ArgbColour>(value & 0xFFFFFFFFu);
}

} // namespace cvn
