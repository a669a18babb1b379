/*
 * Pins the rules behind the game page as tables of input and expected output: what fills the
 * action area, which buttons and note a game gets, how queue and mission progress are worked out,
 * and where a picked folder leads. State goes in as arguments and results come back as values,
 * with no controller, model or clock, so a new case is usually just one more row. The rules are
 * tested one by one; how the page combines them is left to its model.
 */
#include "core/paths.h"
#include "ui/rules/game_actions.h"
#include "ui/rules/install_folder.h"
#include "ui/rules/mission_rows.h"
#include "ui/rules/play_queue_view.h"
#include "ui/rules/queued_download_view.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

GameRecord gameWith(GameStatus status, const std::string& access = "open")
{
    GameRecord game;
    game.id = "emberfall";
    game.title = "Emberfall";
    game.status = status;
    game.access = access;
    return game;
}

// The arguments are tried from left to right and the first true one decides, so a later panel
// shows only when the earlier ones have nothing to show.
TEST(GamePageRules, TheDownloadPanelWinsOverTheQueuesWhichWinOverTheButtons)
{
    EXPECT_EQ(actionArea(true, true, true), ActionArea::downloadPanel);
    EXPECT_EQ(actionArea(false, true, true), ActionArea::queuePanel);
    EXPECT_EQ(actionArea(false, false, true), ActionArea::queuedDownloadPanel);
    EXPECT_EQ(actionArea(false, false, false), ActionArea::buttons);
}

// Places count from 1, and place - 1 queued games wait ahead besides the current download: place 4
// waits for 3. The noun turns singular at one game, and the first place cannot move further
// forward.
TEST(GamePageRules, AGameInTheDownloadQueueShowsItsPlaceAndWhatItWaitsFor)
{
    struct Case {
        int place;
        const char* placeText;
        const char* note;
        bool canMoveToFront;
    };
    for (const Case& c : std::vector<Case>{
             {1, "#1", "Starts when the current download finishes.", false},
             {2, "#2", "Starts after the current download and 1 queued game.", true},
             {4, "#4", "Starts after the current download and 3 queued games.", true},
         }) {
        SCOPED_TRACE(c.place);
        const QueuedDownloadView view = queuedDownloadView(c.place);
        EXPECT_EQ(view.status, "Queued");
        EXPECT_EQ(view.place, c.placeText);
        EXPECT_EQ(view.note, c.note);
        EXPECT_EQ(view.canMoveToFront, c.canMoveToFront);
    }
}

// Availability matters for a game that is not installed: the same status gives "Install" or a
// disabled "Closed alpha". Comparing the whole list of labels also fixes the number and order of
// the buttons.
TEST(GamePageRules, EachStatusHasItsButtons)
{
    using V = ActionVariant;
    using K = ActionKind;
    const struct { GameStatus status; bool available; std::vector<std::string> labels; V variant; bool enabled; K kind; } cases[] = {
        {GameStatus::installed, true, {"Play"}, V::primary, true, K::play},
        {GameStatus::update, true, {"Update"}, V::primary, true, K::update},
        {GameStatus::maintenance, true, {"Under maintenance"}, V::ghost, false, K::none},
        {GameStatus::comingSoon, true, {"Coming soon", "Notify me"}, V::ghost, false, K::none},
        {GameStatus::banned, true, {"Banned"}, V::danger, false, K::none},
        {GameStatus::notInstalled, true, {"Install"}, V::primary, true, K::install},
        {GameStatus::installing, true, {"Install"}, V::primary, true, K::install},
        {GameStatus::notInstalled, false, {"Closed alpha"}, V::ghost, false, K::none},
    };
    for (const auto& c : cases) {
        const auto buttons = actionButtons(gameWith(c.status), c.available, PlayState{});
        std::vector<std::string> labels;
        for (const auto& b : buttons)
            labels.push_back(b.label);
        EXPECT_EQ(labels, c.labels) << gameStatusName(c.status);
        EXPECT_EQ(buttons.front().variant, c.variant) << gameStatusName(c.status);
        EXPECT_EQ(buttons.front().enabled, c.enabled) << gameStatusName(c.status);
        EXPECT_EQ(buttons.front().kind, c.kind) << gameStatusName(c.status);
    }
    // The table compares variant and kind for the first button only, so the second one of this
    // status is checked here.
    const auto comingSoon = actionButtons(gameWith(GameStatus::comingSoon), true, PlayState{});
    EXPECT_EQ(comingSoon[1].variant, V::quiet);
    EXPECT_EQ(comingSoon[1].kind, K::notifyMe);
}

// A check with a known fraction shows its percent, even during a launch; a launch whose check has
// no fraction shows "Verifying…". Either of the first two flags disables the button whatever the
// label says. The percent is cut, not rounded, so 0.999 reads 99%.
TEST(GamePageRules, PlayLabelFollowsTheLaunchAndTheFileCheck)
{
    const struct { PlayState state; const char* label; bool enabled; } cases[] = {
        {{}, "Play", true},
        {{true, false, false, std::nullopt}, "Playing…", false},
        {{false, true, false, std::nullopt}, "Playing…", false},
        {{true, false, true, std::nullopt}, "Verifying…", false},
        {{false, false, true, 0.999}, "Checking game files… 99%", true},
        {{true, false, true, 0.5}, "Checking game files… 50%", false},
    };
    for (const auto& c : cases) {
        const auto button = actionButtons(gameWith(GameStatus::installed), true, c.state).front();
        EXPECT_EQ(button.label, c.label);
        EXPECT_EQ(button.enabled, c.enabled) << c.label;
    }
}

// An absent set means the invites are not known yet and lets the game through, while a known set
// must contain the game's id. An open game passes even with an empty set.
TEST(GamePageRules, InviteOnlyGamesNeedAnInviteOnceInvitesAreKnown)
{
    const GameRecord closed = gameWith(GameStatus::notInstalled, "invite");
    EXPECT_TRUE(gameAvailable(closed, std::nullopt));
    EXPECT_FALSE(gameAvailable(closed, std::set<std::string>{"skyreach"}));
    EXPECT_TRUE(gameAvailable(closed, std::set<std::string>{"emberfall"}));
    EXPECT_TRUE(gameAvailable(gameWith(GameStatus::notInstalled), std::set<std::string>{}));
}

// The status picks the source of the note, so a ban entry is ignored for an installed game. Danger
// follows the status too and stays true for a banned game without an entry, where the text is
// empty. A missing reason drops the separator along with it.
TEST(GamePageRules, NoteLinePrefersMaintenanceThenTheBanThenTheMessage)
{
    const BanState ban{"Cheating", std::nullopt};
    const BanState noReason{std::nullopt, std::nullopt};
    const struct { GameStatus status; std::optional<BanState> ban; const char* message; const char* text; bool danger; } cases[] = {
        {GameStatus::maintenance, ban, "hello", "Maintenance ends soon. Check back in a bit.", false},
        {GameStatus::banned, ban, "hello", "Cheating · Permanent", true},
        {GameStatus::banned, noReason, "hello", "Permanent", true},
        {GameStatus::banned, std::nullopt, "hello", "", true},
        {GameStatus::comingSoon, std::nullopt, kNotifyMeMessage, kNotifyMeMessage, false},
        {GameStatus::installed, ban, "", "", false},
    };
    for (const auto& c : cases) {
        const NoteLine note = noteLine(c.status, c.ban, c.message);
        EXPECT_EQ(note.text, c.text) << gameStatusName(c.status);
        EXPECT_EQ(note.danger, c.danger) << gameStatusName(c.status);
    }
}

// Progress is (start - position + 1) / start, held between 0 and 1: position 5 from 10 gives 6 /
// 10 = 0.6, and 12 gives -0.1, held to 0. A missing position, or a start that is missing or zero,
// gives 0 without dividing. The last flag means the turn has come and fills the bar. Negative
// values count as 0, so -2 shows "#0" and 11 / 10 is held to 1.
TEST(GamePageRules, QueueTextsAndProgress)
{
    const struct { QueueState queue; const char* status; const char* position; double progress; } cases[] = {
        {{1, std::nullopt, 10, false}, "In queue · Waiting for a free slot", "#1", 1.0},
        {{10, 4, 10, false}, "In queue · about 4 min left", "#10", 0.1},
        {{5, std::nullopt, 10, false}, "In queue · Waiting for a free slot", "#5", 0.6},
        {{12, std::nullopt, 10, false}, "In queue · Waiting for a free slot", "#12", 0.0}, // pushed back past the start
        {{std::nullopt, std::nullopt, 10, false}, "In queue · Waiting for a free slot", "", 0.0},
        {{3, std::nullopt, std::nullopt, false}, "In queue · Waiting for a free slot", "#3", 0.0},
        {{3, std::nullopt, 0, false}, "In queue · Waiting for a free slot", "#3", 0.0},
        {{std::nullopt, std::nullopt, std::nullopt, true}, "Your turn · starting the game…", "", 1.0},
        {{-2, -1, 10, false}, "In queue · about 0 min left", "#0", 1.0}, // a service that answers below zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queueStatusText(c.queue), c.status);
        EXPECT_EQ(queuePositionText(c.queue), c.position);
        EXPECT_DOUBLE_EQ(queueProgress(c.queue), c.progress) << c.position;
    }
}

TEST(GamePageRules, MissionRowsPreferTheAccountsProgressAndCountCompletions)
{
    const std::vector<GameMission> missions = {
        {1, "Win a match", 0, 3, "200 XP"},
        {2, "Open crates", 4, 5, "Crate"},
        {std::nullopt, "Log in", 1, 1, "50 XP"},
        {4, "Overachiever", 9, 4, "Badge"},
    };
    const std::map<std::int64_t, MissionState> account = {{1, {3, true}}, {2, {1, false}}};
    // The map is keyed by mission id, but the {2} holds row indexes: it marks the third row, "Log
    // in", and not the mission whose id is 2.
    const auto rows = missionRows(missions, account, {2});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].progress, 3);  // the account's, not the default 0
    EXPECT_TRUE(rows[0].complete);
    EXPECT_TRUE(rows[0].claimed);
    EXPECT_EQ(rows[0].progressText, "Completed");
    EXPECT_EQ(rows[1].progress, 1);  // the account's 1 beats the default 4
    EXPECT_EQ(rows[1].percent, 20);
    EXPECT_EQ(rows[1].progressText, "1 / 5");
    EXPECT_TRUE(rows[2].claimed);    // no id: claimed on this page only
    EXPECT_EQ(rows[3].percent, 100); // held to 100
    EXPECT_FALSE(rows[3].claimed);
    // Rows 0, 2 and 3 have reached their goals with 3 of 3, 1 of 1 and 9 of 4; row 1 stands at 1
    // of 5.
    EXPECT_EQ(completedTodayText(rows), "3 OF 4 COMPLETED TODAY");
    EXPECT_EQ(completedTodayText({}), "0 OF 0 COMPLETED TODAY");
}

// The fraction is cut, so 2 of 3 gives 66 and a mission just short of its goal does not read 100.
// Results are held between 0 and 100, and a goal of 0 counts as reached, which avoids a division
// by zero.
TEST(GamePageRules, MissionPercentIsWholeAndHeld)
{
    const struct { std::int64_t progress, goal; int percent; } cases[] = {
        {0, 3, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {7, 3, 100}, {-1, 3, 0}, {0, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missionPercent(c.progress, c.goal), c.percent) << c.progress << "/" << c.goal;
}

// The game's name is compared with the whole last part of the path, ignoring case. Emberfall2
// therefore does not count as the game's folder and gets the name appended.
TEST(GamePageRules, APickedFolderGetsTheGamesFolderNameOnce)
{
    // The separator that is added is the platform's, while those already in the pick stay as they
    // are, so the expected paths may mix both.
    const std::string sep(1, kNativeSeparator);
    EXPECT_EQ(gameFolderInPick("/games", "Emberfall"), "/games" + sep + "Emberfall");
    EXPECT_EQ(gameFolderInPick("/games/", "Emberfall"), "/games/Emberfall");
    EXPECT_EQ(gameFolderInPick("/games/EMBERFALL", "Emberfall"), "/games/EMBERFALL");
    // A pick that needs no name comes back unchanged, trailing slash included.
    EXPECT_EQ(gameFolderInPick("/games/EMBERFALL/", "Emberfall"), "/games/EMBERFALL/");
    EXPECT_EQ(gameFolderInPick("/games/Emberfall2", "Emberfall"), "/games/Emberfall2" + sep + "Emberfall");
    // Two paths count as the same folder when they differ only in case or a trailing slash; a
    // longer name that merely starts the same does not.
    EXPECT_TRUE(sameFolder("/Games/Emberfall", "/games/emberfall/"));
    EXPECT_FALSE(sameFolder("/games/emberfall", "/games/emberfall2"));
}

} // namespace
} // namespace cvn
