#pragma once
// Small text helpers shared by the launcher's layers.

#include <string_view>

namespace cvn {

// text without leading and trailing blanks (space, tab, line breaks, form feed).
constexpr std::string_view trimmedText(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace cvn
