/*
 * Tests the quoting of Windows arguments from two sides with one table. Each case is compared with
 * its exact quoted form, then placed in a whole command line that splitWindowsCommandLine must
 * take apart into the same words. A last test fixes how the program and its arguments are joined.
 */
#include "platform/windows_command_line.h"

#include "windows_argv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace cvn::platform {
namespace {

struct QuotingCase {
    const char* name;
    std::string argument;
    std::string quoted;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for the parameter.
void PrintTo(const QuotingCase& c, std::ostream* out)
{
    *out << c.name;
}

// Backslashes matter only in front of a quote, including the closing one that quoting adds. One
// backslash before an inner quote becomes three: two for itself and one to escape the quote.
const QuotingCase kQuotingCases[] = {
    {"plain word stays bare", "/delete", "/delete"},
    {"empty argument is a pair of quotes", "", R"("")"},
    {"space is enclosed", "CorvaneGames Launcher", R"("CorvaneGames Launcher")"},
    {"tab is enclosed", "a\tb", "\"a\tb\""},
    {"line feed is enclosed", "line one\nline two", "\"line one\nline two\""},
    {"backslashes without quotes stay single", R"(C:\Games\x.exe)", R"(C:\Games\x.exe)"},
    {"bare trailing backslash stays single", R"(C:\Games\)", R"(C:\Games\)"},
    {"trailing backslash before the closing quote is doubled", R"(C:\Program Files\)", R"("C:\Program Files\\")"},
    {"two trailing backslashes become four", R"(a b\\)", R"("a b\\\\")"},
    {"inner quote is escaped", R"(say "hi")", R"("say \"hi\"")"},
    {"backslash before a quote is doubled and the quote escaped", R"(a\"b)", R"("a\\\"b")"},
    {"backslashes in the middle stay single", R"(C:\a b\c)", R"("C:\a b\c")"},
    {"quoted executable path", R"("C:\Program Files\Corvane\Launcher.exe")",
     R"("\"C:\Program Files\Corvane\Launcher.exe\"")"},
};

class WindowsArgumentQuoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(WindowsArgumentQuoting, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(quoteWindowsArgument(GetParam().argument), GetParam().quoted);
}

TEST_P(WindowsArgumentQuoting, ComesBackUnchangedAfterTheSystemSplitsIt)
{
    const std::string program = R"(C:\Windows\System32\schtasks.exe)";
    // The neighbours show whether an argument swallows the next one or disappears, as either would
    // change the words around it.
    const std::vector<std::string> arguments = {"first", GetParam().argument, "last"};
    const std::vector<std::string> expected = {program, "first", GetParam().argument, "last"};
    EXPECT_EQ(test::splitWindowsCommandLine(windowsCommandLine(program, arguments)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsArgumentQuoting, ::testing::ValuesIn(kQuotingCases),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so blanks
                             // become underscores. Case names must still differ after that, as
                             // GoogleTest needs unique names.
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(WindowsCommandLine, EnclosesTheProgramAndSeparatesArgumentsBySingleSpaces)
{
    EXPECT_EQ(windowsCommandLine(R"(C:\Program Files\Tool\tool.exe)", {"-a", "", "b c"}),
              R"("C:\Program Files\Tool\tool.exe" -a "" "b c")");
    // The program is enclosed even without blanks, unlike an argument such as -a.
    EXPECT_EQ(windowsCommandLine("reg", {}), R"("reg")");
}

} // namespace
} // namespace cvn::platform
