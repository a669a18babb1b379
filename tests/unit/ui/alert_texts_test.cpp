/*
 * Builds the alerts for a suspended account, a game ban and a failed download from fixed
 * arguments, then compares the rows, buttons, causes and texts that come back. The tests share no
 * state. Sizes are asserted before elements are indexed, so a missing row ends the test instead of
 * reading past the end.
 */
#include "ui/rules/alert_texts.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(AlertTexts, SuspensionWithoutReasonOrEndIsPermanentCheating)
{
    const AlertContent alert = accountSuspendedAlert(std::nullopt, std::nullopt);
    ASSERT_EQ(alert.rows.size(), 2u);
    EXPECT_EQ(alert.rows[0], (std::pair<std::string, std::string>{"Reason", "Cheating / third-party tools"}));
    EXPECT_EQ(alert.rows[1], (std::pair<std::string, std::string>{"Duration", "Permanent"}));
    EXPECT_FALSE(alert.barrierCloses);
    ASSERT_EQ(alert.buttons.size(), 2u);
    EXPECT_EQ(alert.buttons[1].action, "signOut");
}

TEST(AlertTexts, GameBanNamesTheGameInTextAndRows)
{
    const AlertContent alert = gameBannedAlert("Emberfall", std::string("Botting"), std::string("2026-03-05T12:00:00Z"));
    EXPECT_EQ(alert.text, "This account has been banned from Emberfall for violating its code of conduct.");
    ASSERT_EQ(alert.rows.size(), 3u);
    EXPECT_EQ(alert.rows[0].second, "Emberfall");
    EXPECT_EQ(alert.rows[1].second, "Botting");
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix:
    // "Until Mar 5" passes, while "Ends Until Mar 5" does not.
    EXPECT_EQ(alert.rows[2].second.rfind("Until Mar ", 0), 0u) << alert.rows[2].second;
    EXPECT_FALSE(alert.barrierCloses);
}

TEST(AlertTexts, DownloadFailureNamesTheInstallFolderAndKeepsDetails)
{
    const AlertContent alert = downloadFailedAlert("/home/p/CorvaneGames", std::string("disk full"));
    ASSERT_EQ(alert.causes.size(), 5u);
    EXPECT_NE(alert.causes[0].find("(/home/p/CorvaneGames)"), std::string::npos);
    EXPECT_EQ(alert.details, "disk full");
    EXPECT_TRUE(alert.barrierCloses);
    // The apostrophe is U+2019; a plain ASCII one would fail here.
    EXPECT_NE(alert.text.find("couldn\u2019t"), std::string::npos);
}

} // namespace
} // namespace cvn
