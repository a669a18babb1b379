// Starting a game on Windows: its command line comes back unchanged through the
// system's own CommandLineToArgvW, it runs in its folder with the launch's variables,
// it inherits none of the launcher's handles but its own, and its end is noticed.
#include "platform/game_process.h"

#include "support/case_names.h"
#include "support/child_process.h"
#include "support/held_file.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>


namespace cvn::platform {
namespace {

// Splits output in which each item is ended by a NUL, so empty items survive: the bytes "a", NUL,
// NUL give {"a", ""}. Bytes after the last NUL are dropped.
std::vector<std::string> nulSeparated(const std::string& bytes)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The condition finds the end of the item and the step moves past its NUL; the loop stops when
    // no NUL is left.
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(bytes.substr(start, end - start));
    return parts;
}

// Starts the child program as a game and waits for it to end.
void runAsGame(GameLaunch launch)
{
    GameStart start = startGame(launch);
    // ASSERT_TRUE returns from this helper only, which is why it must be void. The calling test
    // goes on and then fails on the output file that was not written.
    ASSERT_TRUE(start.game) << start.error;
    waitForGameExit(*start.game);
}

struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

// Backslashes are special to CommandLineToArgvW only in front of a quote. The argument a\"b has to
// be written a\\\"b: the backslash doubled, then one more to escape the quote. An argument with a
// blank that ends in a backslash needs that one doubled too, or it would escape the closing quote.
const ArgumentCase kArgumentCases[] = {
    {"token and server", {"-token", "AbC123+/=", "-server", "eu-1.example.com:7777"}},
    {"blanks", {"two words", " leading", "trailing ", "\ttab"}},
    {"empty arguments", {"", "between", ""}},
    {"quotes", {"say \"hi\"", "\"", "\"\"", "a\"b\"c"}},
    {"trailing backslashes", {"C:\\Games\\", "C:\\Program Files\\", "a b\\\\", "\\"}},
    {"backslashes before quotes", {"a\\\"b", "\\\\\"", "x\\\\\\\"y z"}},
    {"non-ASCII", {"\xC3\xA9t\xC3\xA9", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xCE\xA9", "\xF0\x9F\x8E\xAE"}},
    {"line breaks", {"line one\nline two", "cr\r"}},
};

class WindowsGameCommandLine : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(WindowsGameCommandLine, ReachesTheGameUnchanged)
{
    test::WineTempDir dir;
    // The child takes the first two as its mode and output file. "args.bin" is relative, so
    // finding it in the test's folder also shows that the game ran in the folder it was given.
    std::vector<std::string> arguments = {"args", "args.bin"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    runAsGame({test::childProgram(), arguments, dir.path(), {}});
    EXPECT_EQ(nulSeparated(test::readFile(dir / L"args.bin")), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsGameCommandLine, ::testing::ValuesIn(kArgumentCases), test::CaseName());

TEST(WindowsGameStart, StartsFromAFolderWhoseNameTheCodePageCannotShow)
{
    test::WineTempDir dir;
    const auto folder = dir / L"\u30b2\u30fc\u30e0 \u03a9";
    std::filesystem::create_directory(folder);
    // The copy makes the program path and the working folder both contain the name, so each has to
    // get through the start intact.
    std::filesystem::copy_file(test::childProgram(), folder / L"game.exe");
    runAsGame({folder / L"game.exe", {"args", "args.bin", "ok"}, folder, {}});
    EXPECT_EQ(nulSeparated(test::readFile(folder / L"args.bin")), std::vector<std::string>{"ok"});
}

TEST(WindowsGameStart, GetsTheLaunchVariablesOverTheLaunchersOwn)
{
    test::WineTempDir dir;
    ::SetEnvironmentVariableW(L"CVN_TEST_KEPT", L"kept");
    ::SetEnvironmentVariableW(L"CVN_TEST_REPLACED", L"old");
    // The launch spells cvn_test_replaced in small letters while the process has it in capitals.
    // Windows ignores case in variable names, so the new value must take the place of "old" and
    // not sit beside it. CVN_TEST_KEPT comes from the process alone and must still arrive.
    runAsGame({test::childProgram(),
               {"env", "env.bin", "CVN_TEST_KEPT", "CVN_TEST_REPLACED", "CVN_SESSION_TOKEN"},
               dir.path(),
               {{"cvn_test_replaced", "new"}, {"CVN_SESSION_TOKEN", "t\xC3\xB6ken"}}});
    ::SetEnvironmentVariableW(L"CVN_TEST_KEPT", nullptr);
    ::SetEnvironmentVariableW(L"CVN_TEST_REPLACED", nullptr);
    const std::vector<std::string> expected = {"kept", "new", "t\xC3\xB6ken"};
    EXPECT_EQ(nulSeparated(test::readFile(dir / L"env.bin")), expected);
}

TEST(WindowsGameStart, InheritsNoneOfTheLaunchersHandles)
{
    test::WineTempDir dir;
    const auto secret = dir / L"download.partial";
    test::writeFile(secret, "held by the launcher");
    // Opened inheritable and kept open across both starts, so a start that passes on all
    // inheritable handles would hand it over.
    test::HeldFile held(secret);
    ASSERT_TRUE(held.open());
    // The handle number alone is not enough, since the child may have another object under the
    // same number; the path lets it compare the files.
    const std::vector<std::string> check = {"handles", "seen.txt", held.text(), test::utf8(secret.wstring())};

    {
        // A plain start that inherits every inheritable handle shows that the check sees one.
        test::ChildProcess plain(test::childProgram(), {"handles", test::utf8((dir / L"plain.txt").wstring()),
                                                        held.text(), test::utf8(secret.wstring())});
        // -1 would mean the child still runs after ten seconds and its file may not be written
        // yet.
        ASSERT_NE(plain.wait(10'000), -1);
    }
    // Without this "1" the "0" expected below would prove nothing, so the test stops here when it
    // is missing.
    ASSERT_EQ(test::readFile(dir / L"plain.txt"), "1");

    runAsGame({test::childProgram(), check, dir.path(), {}});
    // Closed only after the game has ended: were it closed before the child looked, the answer
    // would be "0" whatever had been inherited.
    held.close();
    EXPECT_EQ(test::readFile(dir / L"seen.txt"), "0");
}

TEST(WindowsGameStart, AProgramThatIsNotThereGivesTheSystemsReason)
{
    test::WineTempDir dir;
    const GameStart start = startGame({dir / L"missing.exe", {}, dir.path(), {}});
    EXPECT_FALSE(start.game);
    EXPECT_FALSE(start.error.empty());
}

} // namespace
} // namespace cvn::platform
