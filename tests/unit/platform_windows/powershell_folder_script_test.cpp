/*
 * Checks the PowerShell script that powerShellFolderScript builds around a start folder, once as
 * exact text and then by reading its path literal back. readSingleQuoted plays PowerShell's part:
 * it undoes the quoting on the SelectedPath line and hands back the folder and whatever trails it.
 * The parameterised suite feeds it folders holding different quote characters and expects the same
 * folder and no trailing text.
 */
#include "platform/folder_picker.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace cvn::platform {
namespace {

TEST(PowerShellFolderScript, IsTheFourLineDialogScript)
{
    EXPECT_EQ(powerShellFolderScript(R"(C:\CorvaneGames)"),
              "Add-Type -AssemblyName System.Windows.Forms\n"
              "$d = New-Object System.Windows.Forms.FolderBrowserDialog\n"
              "$d.SelectedPath = 'C:\\CorvaneGames'\n"
              "if ($d.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { "
              "[Console]::Out.Write($d.SelectedPath) }\n");
}

// PowerShell's single-quoted string: any of ' U+2018 U+2019 U+201A U+201B ends it,
// unless another of them follows, which makes the pair one literal first quote.
// Answers the string's value and what follows it on the line.
std::pair<std::string, std::string> readSingleQuoted(std::string_view text)
{
    // The typographic quotes take three bytes each in UTF-8 and the apostrophe one, so quoteAt
    // answers a byte length, with 0 for no quote.
    constexpr std::array<std::string_view, 5> quotes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    auto quoteAt = [&](std::size_t i) -> std::size_t {
        for (std::string_view q : quotes)
            if (text.substr(i, q.size()) == q)
                return q.size();
        return 0;
    };
    std::string value;
    std::size_t i = quoteAt(0);
    while (i < text.size()) {
        if (const std::size_t length = quoteAt(i)) {
            // Two quotes in a row stand for one: 'O''Brien' gives O'Brien, and the reading goes on
            // after the pair. A quote with none behind it closes the string.
            const std::size_t next = quoteAt(i + length);
            if (next == 0)
                return {value, std::string(text.substr(i + length))};
            value.append(text.substr(i, length));
            i += length + next;
        } else {
            value += text[i++];
        }
    }
    // This marker makes the check for an empty rest fail when no closing quote is found.
    return {value, "<unterminated>"};
}

class PowerShellStartFolder : public ::testing::TestWithParam<std::string> {};

TEST_P(PowerShellStartFolder, ReachesTheDialogUnchangedAndCannotEndTheStringEarly)
{
    const std::string script = powerShellFolderScript(GetParam());
    const std::string prefix = "$d.SelectedPath = ";
    const auto start = script.find(prefix);
    ASSERT_NE(start, std::string::npos);
    // The assignment ends at the first line feed, which holds because none of the folders below
    // contains one.
    const auto end = script.find('\n', start);
    const auto [value, rest] = readSingleQuoted(std::string_view(script).substr(start + prefix.size(),
                                                                              end - start - prefix.size()));
    EXPECT_EQ(value, GetParam());
    EXPECT_EQ(rest, "");
}

// The Remove-Item folders would end the string at their quote if it were left single. The command
// would then show up in rest instead of in value.
INSTANTIATE_TEST_SUITE_P(Paths, PowerShellStartFolder,
                         ::testing::Values(R"(C:\CorvaneGames)", R"(C:\Users\O'Brien\Games)", R"(D:\'')",
                                           "D:\\Bob\u2019s Games", "D:\\x\u2018; Remove-Item C:\\ #",
                                           R"(D:\x'; Remove-Item C:\ #)", ""));

TEST(PowerShellFolderScript, DoublesEveryApostrophe)
{
    EXPECT_NE(powerShellFolderScript(R"(C:\Users\O'Brien's Games)").find(R"('C:\Users\O''Brien''s Games')"),
              std::string::npos);
}

} // namespace
} // namespace cvn::platform
