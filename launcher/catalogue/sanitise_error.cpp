/*
 * Replaces a service address in error text by a placeholder, first as a whole and then by its host
 * alone, which is cut out of the address by plain text search.
 */
#include "catalogue/sanitise_error.h"

namespace cvn {
namespace {

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // An empty text is found at every position, so the loop would insert without end.
    if (what.empty())
        return;
    // The search resumes behind the inserted text, so a `what` that occurs within `with` is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

std::string hostOfAddress(std::string_view address)
{
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return {};
    std::string_view authority = address.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    // An IPv6 literal contains colons itself, so it must be handled before the cut at the port's
    // colon.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(0, close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

std::string sanitiseError(std::string_view error, std::string_view serviceBase)
{
    std::string text(error);
    // The whole base goes first; hiding the host first would break the match and leave scheme,
    // port and path readable.
    replaceAll(text, serviceBase, "<api>");
    replaceAll(text, hostOfAddress(serviceBase), "<api>");
    return text;
}

} // namespace cvn
