/*
 * Turns a Range header and a file size into inclusive byte positions, or into the reason why there
 * are none. Syntax is judged before the size, so a malformed range is reported as such even for an
 * empty file.
 */
#include "service/content/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace cvn::service {
namespace {

// 1 to 18 decimal digits, so the value always fits; no sign.
std::optional<std::int64_t> decimal(std::string_view text)
{
    // The first character must be a digit because from_chars would accept a minus sign.
    if (text.empty() || text.size() > 18 || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::int64_t value = 0;
    // The whole text must be consumed: in "bytes=0-5,10-15" the last part is "5,10-15", parsing
    // stops at the comma, and the header is malformed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

bool startsWithBytesUnit(std::string_view header)
{
    constexpr std::string_view unit = "bytes=";
    if (header.size() < unit.size())
        return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        char c = header[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != unit[i])
            return false;
    }
    return true;
}

} // namespace

ByteRange parseByteRange(std::string_view header, std::int64_t size)
{
    using Kind = ByteRange::Kind;
    if (header.empty())
        return {Kind::whole, 0, size - 1};
    if (!startsWithBytesUnit(header))
        return {Kind::malformed};
    const std::string_view spec = header.substr(6);
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {Kind::malformed};
    const std::string_view firstText = spec.substr(0, dash);
    const std::string_view lastText = spec.substr(dash + 1);
    if (firstText.empty()) {
        const auto suffix = decimal(lastText);
        if (!suffix)
            return {Kind::malformed};
        if (*suffix == 0 || size == 0)
            return {Kind::unsatisfiable};
        // For 1000 bytes, "-200" gives 800 to 999, and "-5000" is cut to 0 to 999.
        return {Kind::part, size - std::min(*suffix, size), size - 1};
    }
    const auto first = decimal(firstText);
    // An open end becomes the largest value and is cut to size - 1 below.
    const auto last = lastText.empty() ? std::optional<std::int64_t>(INT64_MAX) : decimal(lastText);
    if (!first || !last || *first > *last)
        return {Kind::malformed};
    // This also refuses each FIRST for an empty file, so the part returned below holds at least
    // one byte.
    if (*first >= size)
        return {Kind::unsatisfiable};
    return {Kind::part, *first, std::min(*last, size - 1)};
}

} // namespace cvn::service
