/*
 * Splits a relative path at both kinds of separator and checks each segment as it is cut. One bad
 * segment refuses the whole path, so callers never see a partial result.
 */
#include "install/safe_segments.h"

namespace cvn {
namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool segmentIsSafe(std::string_view segment)
{
    // Must come first, because front() and back() below need a segment that is not empty.
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    if (isWhiteSpace(segment.front()) || isWhiteSpace(segment.back()))
        return false;
    for (const char c : segment)
        if (static_cast<unsigned char>(c) < 32)
            return false;
    return true;
}

} // namespace

std::optional<std::vector<std::string>> safeSegments(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return std::nullopt;
    if (path.find(':') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!segmentIsSafe(segment))
            return std::nullopt;
        segments.emplace_back(segment);
        if (end == std::string_view::npos)
            return segments;
        // For "a/" start becomes 2, the path's length, where substr still works and gives an empty
        // segment, so a trailing separator is refused.
        start = end + 1;
    }
}

} // namespace cvn
