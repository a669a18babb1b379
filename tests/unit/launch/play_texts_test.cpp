// The texts of a launch: the play-error mapping, the repair and update toasts, and
// the queue bar.
#include "launch/play_queue.h"
#include "launch/play_texts.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The game title is passed in and appears in the texts for not_invited and banned; the other texts
// do not name the game.
TEST(PlayTextsTest, MapsEveryRefusalToItsToast)
{
    struct Case {
        std::optional<std::string> code;
        ToastText expected;
    };
    // "maintenance" has no text of its own here and gets the same general message as a refusal
    // without a code.
    const Case cases[] = {
        {"not_invited", {"Closed alpha", "Your account isn't on the Skyreach tester list yet."}},
        {"banned", {"Access suspended", "This account or device is not allowed to play Skyreach."}},
        {"launcher_update", {"Update required", "Restart the launcher to install the latest version, then press Play."}},
        {"clock",
         {"Check your PC clock", "Your PC clock is wrong, so the server rejects requests. Turn on \"Set time "
                                 "automatically\" in Windows settings, then try again."}},
        {"maintenance", {"Cannot launch", "Couldn't start a game session."}},
        {std::nullopt, {"Cannot launch", "Couldn't start a game session."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(playErrorText(c.code, "Skyreach"), c.expected) << c.code.value_or("(none)");
}

TEST(PlayTextsTest, RepairTextsAgreeWithTheNumberOfFiles)
{
    // The count changes three words together: "file doesn't" and "one" for 1, "files don't" and
    // "ones" for 3.
    EXPECT_EQ(repairText("Emberfall", 1, "1.2.0"),
              (ToastText{"Repairing Emberfall",
                         "1 game file doesn't match version 1.2.0. Downloading the right one, then the game starts."}));
    EXPECT_EQ(repairText("Emberfall", 3, "1.2.0"),
              (ToastText{"Repairing Emberfall",
                         "3 game files don't match version 1.2.0. Downloading the right ones, then the game starts."}));
}

TEST(PlayTextsTest, UpdateTextNamesANewVersionOnly)
{
    // The flag says that the version number stayed the same. Naming 1.2.0 as new would confuse a
    // player who already has it, so the text speaks of a new build; with false it names the
    // version.
    EXPECT_EQ(updateText("Emberfall", true, "1.2.0").message,
              "A new build is out. The game starts when the update is done.");
    EXPECT_EQ(updateText("Emberfall", false, "1.3.0"),
              (ToastText{"Updating Emberfall", "Version 1.3.0 is out. The game starts when the update is done."}));
}

TEST(PlayTextsTest, QueueBarFollowsThePlaceSinceEntering)
{
    struct Case {
        std::optional<std::int64_t> position;
        std::optional<std::int64_t> first;
        bool admitted;
        double expected;
    };
    // The bar shows (first - position + 1) / first, kept between 0 and 1. Place 3 after entering
    // at 10 gives 8 / 10 = 0.8, and entering at 10 already shows 0.1. Place 15 would give -0.4 and
    // becomes 0; place 0 of 4 would give 1.25 and becomes 1. Being admitted fills the bar whatever
    // the place, and an unknown place or a first place of 0 leaves it empty, which also avoids a
    // division by zero.
    const Case cases[] = {
        {3, 10, false, 0.8},  {10, 10, false, 0.1}, {1, 10, false, 1.0}, {15, 10, false, 0.0},
        {5, 10, true, 1.0},   {std::nullopt, 10, false, 0.0}, {3, std::nullopt, false, 0.0},
        {3, 0, false, 0.0},   {0, 4, false, 1.0},
    };
    for (const Case& c : cases) {
        QueueState state;
        state.position = c.position;
        state.firstPosition = c.first;
        state.admitted = c.admitted;
        // In the failure message -1 stands for an absent number.
        EXPECT_DOUBLE_EQ(queueProgress(state), c.expected)
            << c.position.value_or(-1) << " of " << c.first.value_or(-1) << (c.admitted ? " admitted" : "");
    }
}

} // namespace
} // namespace cvn
