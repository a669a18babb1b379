/*
 * Checks which badge a game card shows when several facts about the game compete for the one
 * place. Each test builds a game record, passes it to cardBadge with an optional running download
 * and queue place, and compares the result. A running download of the same game wins over its
 * queue place and its status, and a queue place wins over the update badge.
 */
#include "ui/rules/card_badge.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace palette;

// The fixed id "g" is what ties this record to the download jobs in the tests below.
GameRecord game(GameStatus status, const std::string& access = "open")
{
    GameRecord g;
    g.id = "g";
    g.status = status;
    g.access = access;
    return g;
}

// The three invite rows show the order: banned and installed both beat the closed alpha lock,
// which appears only for the game that is not installed.
TEST(CardBadge, FirstMatchingRuleWins)
{
    struct Case { GameStatus status; const char* access; BadgeShape shape; const char* icon; const char* label; Argb text; };
    const Case cases[] = {
        {GameStatus::notInstalled, "invite", BadgeShape::capsule, "lock", "Closed alpha", kTextSecondary},
        {GameStatus::installed, "invite", BadgeShape::checkMark, "check", "", kSuccess},
        {GameStatus::banned, "invite", BadgeShape::capsule, "prohibit", "Banned", kDanger},
        {GameStatus::comingSoon, "open", BadgeShape::capsule, "clock", "Coming soon", kTextSecondary},
        {GameStatus::maintenance, "open", BadgeShape::capsule, "wrench", "Maintenance", kTextSecondary},
        {GameStatus::update, "open", BadgeShape::capsule, "download", "Update required", kOnAccent},
        {GameStatus::installing, "open", BadgeShape::none, "", "", 0},
        {GameStatus::notInstalled, "open", BadgeShape::none, "", "", 0},
    };
    for (const Case& c : cases) {
        const CardBadge badge = cardBadge(game(c.status, c.access), std::nullopt);
        EXPECT_EQ(badge.shape, c.shape) << c.label;
        EXPECT_EQ(badge.icon, c.icon) << c.label;
        EXPECT_EQ(badge.label, c.label);
        EXPECT_EQ(badge.text, c.text) << c.label;
    }
    // An update badge is filled with the accent colour and has no visible border, unlike the
    // download badge, whose border is the accent.
    const CardBadge update = cardBadge(game(GameStatus::update), std::nullopt);
    EXPECT_EQ(update.face, kAccent);
    EXPECT_EQ(update.border, kTransparent);
}

TEST(CardBadge, TheActiveDownloadReplacesEveryStatusOfItsGameOnly)
{
    // 37.6 percent is rounded, not cut off, so the label reads 38%.
    const DownloadJobView job{"g", 37.6, false, false, false, false};
    for (GameStatus status : {GameStatus::banned, GameStatus::installed, GameStatus::update, GameStatus::notInstalled}) {
        const CardBadge badge = cardBadge(game(status, "invite"), job);
        EXPECT_EQ(badge.shape, BadgeShape::capsule);
        EXPECT_EQ(badge.label, "38%");
        EXPECT_EQ(badge.icon, "download");
        EXPECT_EQ(badge.border, kAccent);
    }
    // The job belongs to another id, so it is ignored and the status decides again.
    const DownloadJobView other{"another", 50, false, false, false, false};
    EXPECT_EQ(cardBadge(game(GameStatus::banned), other).label, "Banned");
}

TEST(CardBadge, AGameInTheDownloadQueueShowsItsPlaceUnlessItsJobRuns)
{
    // Without a job, place 2 replaces "Update required"; once the game's own job runs, the same
    // place gives way to its percentage.
    const CardBadge queued = cardBadge(game(GameStatus::update), std::nullopt, 2);
    EXPECT_EQ(queued.shape, BadgeShape::capsule);
    EXPECT_EQ(queued.label, "Queued #2");
    EXPECT_EQ(queued.icon, "clock");
    const DownloadJobView running{"g", 10, false, false, false, false};
    EXPECT_EQ(cardBadge(game(GameStatus::update), running, 2).label, "10%");
}

} // namespace
} // namespace cvn
