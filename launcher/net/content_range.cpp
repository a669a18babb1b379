/*
 * Parses a Content-Range value from left to right, each helper removing what it accepted from the
 * view, and compares the result with the bytes a request asked for.
 */
#include "net/content_range.h"

#include <limits>

namespace cvn {
namespace {

// A run of decimal digits that fits in int64; consumes it from text.
std::optional<std::int64_t> takeNumber(std::string_view& text)
{
    std::size_t used = 0;
    std::int64_t value = 0;
    while (used < text.size() && text[used] >= '0' && text[used] <= '9') {
        const int digit = text[used] - '0';
        // Tested before multiplying, so the next step cannot overflow: 9223372036854775807 still
        // passes, while a final 8 instead of 7 is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        ++used;
    }
    if (used == 0)
        return std::nullopt;
    text.remove_prefix(used);
    return value;
}

bool takeChar(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<ContentRange> parseContentRange(std::string_view value)
{
    constexpr std::string_view unit = "bytes ";
    if (value.size() < unit.size() || !equalsIgnoringCase(value.substr(0, unit.size()), unit))
        return std::nullopt;
    value.remove_prefix(unit.size());
    ContentRange range;
    const auto first = takeNumber(value);
    if (!first || !takeChar(value, '-'))
        return std::nullopt;
    const auto last = takeNumber(value);
    // Both ends are inclusive, so "5-5" is one byte and valid.
    if (!last || !takeChar(value, '/') || *last < *first)
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    if (value == "*")
        return range;
    const auto complete = takeNumber(value);
    // The complete length must exceed the last offset: "0-99/100" passes, "0-99/99" does not. Text
    // after the number is refused as well.
    if (!complete || !value.empty() || *complete <= *last)
        return std::nullopt;
    range.completeLength = complete;
    return range;
}

bool answersRange(const HttpHead& head, std::int64_t first, std::optional<std::int64_t> last)
{
    const auto header = head.headers.value("content-range");
    if (!header)
        return false;
    const std::optional<ContentRange> range = parseContentRange(*header);
    if (!range || range->first != first)
        return false;
    // A shortened answer fails too: asking for 0-199 of a 100-byte file and getting "0-99/100"
    // answers false.
    if (last)
        return range->last == *last;
    // An open range reaches the end of the file, where the server says it is.
    return !range->completeLength || range->last == *range->completeLength - 1;
}

} // namespace cvn
