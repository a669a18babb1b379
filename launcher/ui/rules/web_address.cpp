#include "ui/rules/web_address.h"

#include <algorithm>
#include <cctype>

namespace cvn {
namespace {

bool startsWithNoCase(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char c) { return p == std::tolower(static_cast<unsigned char>(c)); });
}

} // namespace

bool isOpenableWebAddress(const std::string& address)
{
    // Blanks, control characters, quotes and backslashes never belong in an address
    // we open; refusing them keeps the text one argument wherever it goes.
    const auto unsafe = [](unsigned char c) { return c <= 0x20 || c == 0x7F || c == '"' || c == '\\'; };
    if (std::any_of(address.begin(), address.end(), unsafe))
        return false;
    std::size_t schemeLength = 0;
    if (startsWithNoCase(address, "https://"))
        schemeLength = 8;
    else if (startsWithNoCase(address, "http://"))
        schemeLength = 7;
    else
        return false;
    const std::string rest = address.substr(schemeLength);
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information ("https://trusted@elsewhere") only serves to mislead.
    if (authority.find('@') != std::string::npos)
        return false;
    const std::string host = authority.starts_with("[") ? authority : authority.substr(0, authority.find(':'));
    return !host.empty();
}

} // namespace cvn
