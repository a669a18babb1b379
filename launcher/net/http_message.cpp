/*
 * Stores headers in the order added, finds them by name without regard to ASCII case, and splits a
 * received line into name and value. Parsing narrows views of the line and copies only when it
 * builds the result.
 */
#include "net/http_message.h"

#include <algorithm>

namespace cvn {
namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

void HttpHeaders::add(std::string name, std::string value)
{
    m_entries.push_back({std::move(name), std::move(value)});
}

std::optional<std::string_view> HttpHeaders::value(std::string_view name) const
{
    for (const auto& entry : m_entries) {
        // The view points into the stored entry, so a later add may invalidate it when the vector
        // grows.
        if (equalsIgnoringCase(entry.name, name))
            return std::string_view(entry.value);
    }
    return std::nullopt;
}

std::optional<HttpHeader> parseHeaderLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    // This also refuses a status line that contains a colon, since "/" and the blank are not token
    // characters, and a name with a blank before the colon.
    if (!std::all_of(name.begin(), name.end(), isTokenChar))
        return std::nullopt;
    // Only the first colon separates: "Host: a:80" gives the value "a:80".
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back()))
        value.remove_suffix(1);
    return HttpHeader{std::string(name), std::string(value)};
}

} // namespace cvn
