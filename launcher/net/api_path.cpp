/*
 * Percent-encodes text byte by byte and builds game paths from it, so a "/" or "?" in an id cannot
 * change the path's structure.
 */
#include "net/api_path.h"

namespace cvn {

std::string apiPathSegment(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, since a negative char would give a negative index into kHex; byte 0xC3 becomes
        // "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved && text != "." && text != "..") {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

std::string gameApiPath(std::string_view gameId, std::string_view tail)
{
    return "/v1/me/games/" + apiPathSegment(gameId) + std::string(tail);
}

} // namespace cvn
