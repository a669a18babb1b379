// The start-up screen's texts, tones, sizes and click rule, as tables.
#include "selfupdate/self_updater.h"
#include "selfupdate/startup_screen_rules.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Several inputs can hold at once, so the order in which they are tested decides the line shown.
TEST(StartupScreenRules, StatusLineTakesTheFirstMatch)
{
    using S = UpdateStatus;
    struct Case {
        StartupStatusInput input;
        StatusLine line;
    };
    // The first row sets every input and still gets the login text, so login wins over updating
    // and over a status. The second shows that updating wins over an available update. No status
    // at all means the check is still running, and the last flag only turns "available" into
    // "required" here.
    const Case cases[] = {
        {{true, true, S::offline, true}, {"Logging in…", StatusTone::accent}},
        {{false, true, S::updateAvailable, true}, {"Updating the launcher…", StatusTone::accent}},
        {{false, false, std::nullopt, false}, {"Checking for updates…", StatusTone::muted}},
        {{false, false, S::upToDate, false}, {"Up to date", StatusTone::accent}},
        {{false, false, S::updateAvailable, false}, {"A new launcher is available", StatusTone::accent}},
        {{false, false, S::updateAvailable, true}, {"A new launcher is required", StatusTone::accent}},
        {{false, false, S::offline, false}, {"Connection Failed", StatusTone::danger}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startupStatusLine(c.input), c.line) << c.line.text;
}

TEST(StartupScreenRules, ButtonAndProgressTexts)
{
    EXPECT_EQ(retryButtonLabel(false), "Retry connection");
    EXPECT_EQ(retryButtonLabel(true), "Retrying…");
    EXPECT_EQ(updateButtonLabel(false), "Update now");
    EXPECT_EQ(updateButtonLabel(true), "Try again");

    struct Case {
        std::optional<double> progress;
        std::string caption;
    };
    // The percentage is rounded, not cut: 0.424 gives 42 and 0.425 gives 43. No progress value
    // means the download is over and the installer is at work.
    const Case cases[] = {
        {0.0, "Downloading v1.1.0 · 0%"},
        {0.424, "Downloading v1.1.0 · 42%"},
        {0.425, "Downloading v1.1.0 · 43%"},
        {1.0, "Downloading v1.1.0 · 100%"},
        {std::nullopt, "Installing… the launcher re-opens by itself."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updateProgressCaption("1.1.0", c.progress), c.caption);
    EXPECT_EQ(std::string(kNoInstallerLine), "Get the new installer from the Halvora Games team.");
}

TEST(StartupScreenRules, TheUnfinishedUpdateTextNamesThePageWithoutScheme)
{
    const std::string expected =
        "The last update didn't finish. Try again, or get the installer at halvoragames.com/download.";
    EXPECT_EQ(lastUpdateUnfinishedText("halvoragames.com/download"), expected);
    EXPECT_EQ(lastUpdateUnfinishedText("https://halvoragames.com/download"), expected);
}

// An offer without a page and one with only blanks both give none, so a caller has one case to
// test. Blanks around a real address are trimmed, line feeds included.
TEST(StartupScreenRules, ADownloadPageNeedsMoreThanBlanks)
{
    UpdateOffer offer;
    EXPECT_EQ(downloadPageOf(offer), std::nullopt);
    offer.url = "  \t";
    EXPECT_EQ(downloadPageOf(offer), std::nullopt);
    offer.url = " https://example.com/get \n";
    EXPECT_EQ(downloadPageOf(offer), "https://example.com/get");
}

TEST(StartupScreenRules, ProgressIsRedrawnOnlyForAHundredthOrTheEnd)
{
    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ(progressFraction(0, 0), 0.0);
    EXPECT_EQ(progressFraction(50, 200), 0.25);
    struct Case {
        std::optional<double> shown;
        double next;
        bool complete;
        bool shows;
    };
    // A step must reach 0.01 to be drawn, so 0.0099 is not enough. From 0.995 to 1.0 is only
    // 0.005, but completion is drawn anyway, or the display would stop short of the end. With
    // nothing shown yet, the first value is drawn.
    const Case cases[] = {
        {0.0, 0.005, false, false}, {0.0, 0.0099, false, false}, {0.0, 0.01, false, true},
        {0.50, 0.505, false, false}, {0.995, 1.0, true, true},   {std::nullopt, 0.2, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressWorthShowing(c.shown, c.next, c.complete), c.shows) << c.next;
}

TEST(StartupScreenRules, AClickSkipsOnlyWhileNothingWaitsForThePlayer)
{
    // With no flag set and no answer yet, a click finishes. Each of the four flags then blocks it
    // by itself.
    EXPECT_TRUE(clickFinishes(false, false, false, false, std::nullopt));
    EXPECT_FALSE(clickFinishes(true, false, false, false, std::nullopt));
    EXPECT_FALSE(clickFinishes(false, true, false, false, std::nullopt));
    EXPECT_FALSE(clickFinishes(false, false, true, false, std::nullopt));
    EXPECT_FALSE(clickFinishes(false, false, false, true, std::nullopt));

    // The answer alone, before its panel opens.
    UpdateOffer answer;
    answer.status = UpdateStatus::upToDate;
    EXPECT_TRUE(clickFinishes(false, false, false, false, answer));
    // Being offline blocks the click even with no flag set, whereas being up to date does not.
    answer.status = UpdateStatus::offline;
    EXPECT_FALSE(clickFinishes(false, false, false, false, answer));
    answer.status = UpdateStatus::updateAvailable;
    EXPECT_TRUE(clickFinishes(false, false, false, false, answer)) << "an optional update may be skipped";
    // Only this field changes from the check before, so it alone takes the click away.
    answer.mandatory = true;
    EXPECT_FALSE(clickFinishes(false, false, false, false, answer));
}

TEST(StartupScreenRules, CardSizeFollowsWhatItShows)
{
    struct Case {
        CardShape shape;
        double width;
        double height;
    };
    // The rows show what each part adds. From the second row's height of 214, the fourth flag adds
    // 62 (276) and the fifth adds 96 (310). The last row has both and the first flag too: 214 + 62
    // + 96 + 86 = 458, and its width grows to 420.
    const Case cases[] = {
        {{false, false, false, false, false}, 176.72, 156},
        {{false, true, true, false, false}, 386.34, 214},
        {{false, true, true, true, false}, 386.34, 276},
        {{false, true, true, false, true}, 386.34, 310},
        {{true, true, true, true, true}, 420, 458},
    };
    for (const Case& c : cases) {
        // This comparison allows a few units in the last place, so a size may be computed as a
        // sum.
        EXPECT_DOUBLE_EQ(cardWidth(c.shape), c.width);
        EXPECT_DOUBLE_EQ(cardHeight(c.shape), c.height);
    }
}

} // namespace
} // namespace cvn
