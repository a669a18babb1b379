/*
 * Checks that game processes are found and ended by the exact file they run, not by program name.
 * Each test starts from two installed executables with the same file name in different folders.
 * Copies of them are then started as real processes, and findProcess and terminateAll are asked
 * about one path at a time.
 */
#include "platform/game_processes.h"

#include "support/game_copies.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

// A game folder with the game's executable and, elsewhere, another program of the
// same name.
class GameProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::GameCopies::install(m_game);
        test::GameCopies::install(m_namesake);
    }

    // The order matters: both paths are built from m_folder, and since members are destroyed in
    // reverse, m_copies goes before the folder that holds the executables.
    test::TempDir m_folder;
    std::filesystem::path m_game = m_folder / "Games/NightHarbor/bin/NightHarbor";
    std::filesystem::path m_namesake = m_folder / "Elsewhere/bin/NightHarbor";
    test::GameCopies m_copies;
};

TEST_F(GameProcesses, FindsOnlyAProcessStartedFromExactlyThatFile)
{
    // The namesake runs alone first, so a search by name would already give a wrong answer here.
    const pid_t namesake = m_copies.start(m_namesake);
    EXPECT_EQ(findProcess(m_game.string()), std::nullopt);

    const pid_t game = m_copies.start(m_game);
    // Dot segments and a symbolic link are different spellings of one file, and each must lead to
    // the same process.
    std::filesystem::create_directory_symlink(m_folder / "Games", m_folder / "Linked");
    const std::string sameFile[] = {
        m_game.string(),
        (m_folder / "Games/NightHarbor/./bin/../bin/NightHarbor").string(),
        (m_folder / "Linked/NightHarbor/bin/NightHarbor").string(),
    };
    for (const std::string& path : sameFile)
        EXPECT_EQ(findProcess(path), static_cast<ProcessId>(game)) << path;
    EXPECT_EQ(findProcess(m_namesake.string()), static_cast<ProcessId>(namesake));

    // A different letter case, the same name one folder higher and an empty path must match
    // nothing, although both programs are running.
    const std::string otherFiles[] = {
        (m_folder / "Games/NightHarbor/bin/nightharbor").string(),
        (m_folder / "Games/NightHarbor/NightHarbor").string(),
        "",
    };
    for (const std::string& path : otherFiles)
        EXPECT_EQ(findProcess(path), std::nullopt) << path;
}

TEST_F(GameProcesses, EndsEveryCopyOfTheGameAndLeavesTheNamesakeRunning)
{
    const pid_t first = m_copies.start(m_game);
    const pid_t second = m_copies.start(m_game);
    const pid_t namesake = m_copies.start(m_namesake);

    EXPECT_EQ(terminateAll(m_game.string()), 2);

    // Checked straight after the call, so terminateAll may return only once the copies have ended.
    EXPECT_FALSE(m_copies.running(first));
    EXPECT_FALSE(m_copies.running(second));
    EXPECT_TRUE(m_copies.running(namesake));
    EXPECT_EQ(findProcess(m_game.string()), std::nullopt);
}

TEST_F(GameProcesses, EndsAtMostTheGivenNumberOfCopies)
{
    for (int i = 0; i < 3; ++i)
        m_copies.start(m_game);
    // With three copies and a limit of two, one survives; the call without the limit then ends
    // that last one.
    EXPECT_EQ(terminateAll(m_game.string(), {.maxProcesses = 2}), 2);
    EXPECT_TRUE(findProcess(m_game.string()));
    EXPECT_EQ(terminateAll(m_game.string()), 1);
}

TEST_F(GameProcesses, EndsNothingWhenTheGameIsNotRunning)
{
    m_copies.start(m_namesake);
    EXPECT_EQ(terminateAll(m_game.string()), 0);
}

} // namespace
} // namespace cvn::platform
