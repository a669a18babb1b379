// The rules of updates while the player is away: when the launcher counts as idle,
// which game comes next, and what play does to an automatic update.
#include "install/automatic_updates.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

GameRecord game(const char* id, GameStatus status, const char* availability = kAvailabilityLive)
{
    GameRecord g;
    g.id = id;
    g.status = status;
    g.availability = availability;
    return g;
}

TEST(AutomaticUpdates, StartOnlyWhileSignedInWithoutAJobAGameOrAQueue)
{
    EXPECT_TRUE(idleForAutomaticUpdates({true, false, false, true}));
    EXPECT_FALSE(idleForAutomaticUpdates({false, false, false, true})) << "signed out";
    EXPECT_FALSE(idleForAutomaticUpdates({true, true, false, true})) << "a job";
    EXPECT_FALSE(idleForAutomaticUpdates({true, false, true, true})) << "a game running";
    EXPECT_FALSE(idleForAutomaticUpdates({true, false, false, false})) << "games queued";
}

TEST(AutomaticUpdates, TheNextIsTheFirstLiveGameBehindTheCatalogueNotTriedYet)
{
    const std::vector<GameRecord> games = {
        game("a", GameStatus::installed),          game("b", GameStatus::update, "maintenance"),
        game("c", GameStatus::notInstalled),       game("d", GameStatus::update),
        game("e", GameStatus::banned),             game("f", GameStatus::update),
    };
    EXPECT_EQ(nextAutomaticUpdate(games, {}), "d");
    EXPECT_EQ(nextAutomaticUpdate(games, {"d"}), "f");
    EXPECT_EQ(nextAutomaticUpdate(games, {"d", "f"}), std::nullopt);
    EXPECT_EQ(nextAutomaticUpdate({}, {}), std::nullopt);
}

TEST(AutomaticUpdates, PlayPausesTheUpdateAndItsEndResumesIt)
{
    struct Case {
        bool gameRunning, jobRunning, pausedForPlay;
        UpdateForPlay effect;
    };
    const std::vector<Case> cases = {
        {true, true, false, UpdateForPlay::pause},
        {true, false, true, UpdateForPlay::none},   // paused for play, the game still runs
        {true, true, true, UpdateForPlay::none},    // the player resumed it during play
        {false, false, true, UpdateForPlay::resume},
        {false, true, true, UpdateForPlay::resume}, // already running: only the mark goes
        {false, true, false, UpdateForPlay::none},
        {false, false, false, UpdateForPlay::none}, // paused by the player
        {true, false, false, UpdateForPlay::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gameRunning << c.jobRunning << c.pausedForPlay);
        EXPECT_EQ(automaticUpdateForPlay(c.gameRunning, c.jobRunning, c.pausedForPlay), c.effect);
    }
}

} // namespace
} // namespace cvn
