// Finding and ending running copies of a game on Windows: only the copy started from
// exactly the given file, whatever the letter case or separators of the path; a
// same-named program elsewhere is left running.
#include "platform/game_processes.h"

#include "support/child_process.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cvn::platform {
namespace {

// Each test gets the same program under the same file name in two folders, so only the full path
// can tell the copies apart. The child processes are locals of the test bodies and end before
// m_dir goes.
class WindowsGameProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const wchar_t* folder : {L"Emberfall", L"Other"}) {
            std::filesystem::create_directory(m_dir / folder);
            std::filesystem::copy_file(test::childProgram(), m_dir / folder / L"game.exe");
        }
    }
    std::string gamePath(const wchar_t* folder) const { return test::utf8((m_dir / folder / L"game.exe").wstring()); }

    test::WineTempDir m_dir;
};

TEST_F(WindowsGameProcesses, FindsTheCopyStartedFromExactlyThatFile)
{
    test::ChildProcess game(gamePath(L"Emberfall"), {"wait"});
    test::ChildProcess other(gamePath(L"Other"), {"wait"});
    // "ready" comes from the child's own code, so both copies are surely running before the search
    // starts.
    ASSERT_EQ(game.readLine(), "ready");
    ASSERT_EQ(other.readLine(), "ready");

    EXPECT_EQ(findProcess(gamePath(L"Emberfall")), game.id());
    std::string otherSpelling = gamePath(L"Emberfall");
    // Turns C:\a\game.exe into C:/A/GAME.EXE. The cast to unsigned char is needed because
    // std::toupper is undefined for negative values, which UTF-8 bytes above 0x7F can be.
    std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(),
                   [](char c) { return c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    EXPECT_EQ(findProcess(otherSpelling), game.id());
    EXPECT_EQ(findProcess(gamePath(L"Other")), other.id());
    EXPECT_FALSE(findProcess(test::utf8((m_dir / L"Missing" / L"game.exe").wstring())));
    // An empty path must match no process, not the first one or one whose path is unknown.
    EXPECT_FALSE(findProcess(""));
}

TEST_F(WindowsGameProcesses, EndsTheCopiesOfThatFileAndLeavesTheSameNamedProgramElsewhere)
{
    test::ChildProcess first(gamePath(L"Emberfall"), {"wait"});
    test::ChildProcess second(gamePath(L"Emberfall"), {"wait"});
    test::ChildProcess other(gamePath(L"Other"), {"wait"});
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    ASSERT_EQ(other.readLine(), "ready");

    // The result counts the copies ended, here both of Emberfall and not the one in Other.
    EXPECT_EQ(terminateAll(gamePath(L"Emberfall")), 2);
    // A child that leaves by itself in "wait" mode returns 0, so a 1 shows that it was terminated.
    EXPECT_EQ(first.wait(5000), 1) << "ended hard with exit code 1";
    EXPECT_EQ(second.wait(5000), 1);
    EXPECT_TRUE(other.running());
    EXPECT_FALSE(findProcess(gamePath(L"Emberfall")));
    // With none left the answer is 0 and not an error, so the call can be repeated.
    EXPECT_EQ(terminateAll(gamePath(L"Emberfall")), 0);
}

TEST_F(WindowsGameProcesses, StopsAfterTheLimitOfCopies)
{
    test::ChildProcess first(gamePath(L"Emberfall"), {"wait"});
    test::ChildProcess second(gamePath(L"Emberfall"), {"wait"});
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    TerminationLimits limits;
    // Two copies run and one may be ended, so the count is 1 and a search still finds the other.
    // Which of the two survives is left open.
    limits.maxProcesses = 1;
    EXPECT_EQ(terminateAll(gamePath(L"Emberfall"), limits), 1);
    EXPECT_TRUE(findProcess(gamePath(L"Emberfall")));
}

} // namespace
} // namespace cvn::platform
