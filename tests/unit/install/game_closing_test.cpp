/*
 * Runs closeGameForUpdate against processes started by GameCopies inside a temporary folder. The
 * fixture puts one copy below the game's folder and another with the same relative path elsewhere,
 * so the tests can tell a match by full path from a match by file name. close() runs the task to
 * its end and answers its count, while the two hooks gather toasts and log lines in members that
 * the tests compare afterwards.
 */
#include "install/game_closing.h"

#include "support/game_copies.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

class GameClosing : public ::testing::Test {
protected:
    GameClosing()
    {
        m_game.id = "night-harbor";
        m_game.title = "Night Harbor";
        test::GameCopies::install(m_gameFolder / "bin/Game");
        test::GameCopies::install(m_folder / "Elsewhere/bin/Game");
    }

    int close(std::vector<std::string> names)
    {
        GameClosingHooks hooks;
        hooks.informPlayer = [this](const std::string& title, const std::string& text) {
            m_toasts.push_back(title + " | " + text);
        };
        hooks.log = [this](const std::string& line) { m_log.push_back(line); };
        auto outcome = test::runTask(closeGameForUpdate(m_game, m_gameFolder.string(), std::move(names), hooks));
        EXPECT_TRUE(outcome.done && outcome.value) << outcome.errorText();
        // -1 stands for a task that gave no value, so a failed run cannot pass for a count of 0.
        return outcome.value.value_or(-1);
    }

    test::TempDir m_folder;
    // Members are initialised in the order of declaration, so m_folder has to stay above this
    // line.
    std::filesystem::path m_gameFolder = m_folder / "NightHarbor";
    GameRecord m_game;
    test::GameCopies m_copies;
    std::vector<std::string> m_toasts;
    std::vector<std::string> m_log;
};

TEST_F(GameClosing, EndsTheRunningCopiesTellsThePlayerAndLogsTheCount)
{
    const pid_t first = m_copies.start(m_gameFolder / "bin/Game");
    const pid_t second = m_copies.start(m_gameFolder / "bin/Game");
    // This one has the same file name but lies outside m_gameFolder, so it has to survive.
    const pid_t namesake = m_copies.start(m_folder / "Elsewhere/bin/Game");

    // The manifest's executable and the install record's: the same file, written
    // with either slash; the second finds nothing left to close.
    EXPECT_EQ(close({"", "bin/Game", "bin\\Game"}), 2);

    EXPECT_FALSE(m_copies.running(first));
    EXPECT_FALSE(m_copies.running(second));
    EXPECT_TRUE(m_copies.running(namesake));
    const std::string path = (m_gameFolder / "bin/Game").string();
    // Two processes ended, yet there is a single toast, and the name that closed nothing adds
    // none.
    EXPECT_EQ(m_toasts, std::vector<std::string>{
                            "Closing Night Harbor | The game was open. It was closed so the update can replace its files."});
    EXPECT_EQ(m_log, std::vector<std::string>{"closed 2 running night-harbor process(es) for the update: " + path});
}

TEST_F(GameClosing, SaysNothingWhenTheGameIsNotRunning)
{
    m_copies.start(m_folder / "Elsewhere/bin/Game");
    EXPECT_EQ(close({"bin/Game", "bin/Other"}), 0);
    EXPECT_TRUE(m_toasts.empty());
    EXPECT_TRUE(m_log.empty());
}

} // namespace
} // namespace cvn
