/*
 * Tries the small text rules of the interface on plain values: number grouping and shortening,
 * download captions, web address checks, game initials and asset paths. Each test feeds a table or
 * a few literals to free functions and compares the results. Refused input shows in the return
 * value: false for an address, an empty string for an asset path.
 */
#include "ui/rules/asset_path.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_caption.h"
#include "ui/rules/game_initials.h"
#include "ui/rules/web_address.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(CountFormat, GroupedCountPutsACommaBetweenGroupsOfThree)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}, {-12345, "-12,345"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(groupedCount(count), text) << count;
}

TEST(CountFormat, CompactCountRoundsToOneDecimalAndDropsAWholeDecimal)
{
    // The unit comes from the unrounded count, so 999,999 stays in thousands and reads 1000K. 1049
    // rounds to 1.0 and loses its decimal, while 1050 rounds up to 1.1K.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {950, "950"}, {999, "999"}, {1000, "1K"}, {1500, "1.5K"}, {2000, "2K"}, {1049, "1K"},
        {1050, "1.1K"}, {999999, "1000K"}, {1000000, "1M"}, {2345678, "2.3M"}, {184230, "184.2K"}};
    for (const auto& [count, text] : cases)
        EXPECT_EQ(compactCount(count), text) << count;
}

TEST(DownloadCaption, PausedJobsSayWhyTheyWait)
{
    struct Case { bool paused, stopped, retry, inUse; const char* caption; };
    // The rows fix the order of tests: not paused beats the other flags, then stopped, then a
    // scheduled retry. Files in use count together with a retry; without one the job just reads as
    // paused.
    const Case cases[] = {
        {false, false, false, false, "Downloading"},
        {false, true, true, true, "Downloading"},
        {true, true, true, true, "Download stopped"},
        {true, false, false, true, "Download paused"},
        {true, false, true, true, "Files in use"},
        {true, false, true, false, "Reconnecting"},
    };
    for (const Case& c : cases) {
        DownloadJobView job{"g", 10, c.paused, c.stopped, c.retry, c.inUse};
        EXPECT_EQ(downloadCaption(job), c.caption);
    }
}

TEST(DownloadCaption, ProgressIsRoundedAndTheBarHeldToItsWidth)
{
    EXPECT_EQ(progressPercentText(41.5), "42%");
    EXPECT_EQ(progressPercentText(0.2), "0%");
    EXPECT_DOUBLE_EQ(progressFraction(250), 1.0);
    EXPECT_DOUBLE_EQ(progressFraction(-5), 0.0);
    EXPECT_DOUBLE_EQ(progressFraction(25), 0.25);
}

TEST(WebAddress, OnlyHttpAndHttpsAddressesWithAHostAreOpened)
{
    for (const char* good : {"https://halvora.example/register", "http://example.com", "HTTPS://Example.com:8443/a?b#c",
                             "https://[::1]/x"})
        EXPECT_TRUE(isOpenableWebAddress(good)) << good;
    // In the address with @, the text before it is user information and the real host follows, so
    // it is refused although it is well formed.
    for (const char* bad : {"", "file:///etc/passwd", "javascript:alert(1)", "https://", "https:///path",
                            "ftp://example.com", "https://example.com/a b", "https://example.com/\"&calc",
                            "https://trusted.example@evil.example/", "-https://example.com", "https://exa\nmple.com",
                            "https:\\\\example.com"})
        EXPECT_FALSE(isOpenableWebAddress(bad)) << bad;
}

TEST(GameInitials, FirstLettersOfTheFirstTwoWordsInCapitals)
{
    EXPECT_EQ(gameInitials("Skyreach Tactics"), "ST");
    EXPECT_EQ(gameInitials("emberfall"), "E");
    EXPECT_EQ(gameInitials("  iron   circuit grand prix "), "IC");
    EXPECT_EQ(gameInitials(""), "");
    // The two bytes of the accented letter stay together and keep their case; the ASCII n is
    // raised to N.
    EXPECT_EQ(gameInitials("\xC3\xA9toile noire"), "\xC3\xA9N"); // a non-ASCII letter is kept whole
}

TEST(AssetPath, LeadingAssetsFolderIsDroppedAndClimbingOutRefused)
{
    EXPECT_EQ(assetResourcePath("img/login_bg.png"), ":/assets/img/login_bg.png");
    EXPECT_EQ(assetResourcePath("assets/games/emberfall/art.jpg"), ":/assets/games/emberfall/art.jpg");
    EXPECT_EQ(assetResourcePath(""), "");
    // Nothing is left once the folder is dropped, so the result is empty, as for empty input.
    EXPECT_EQ(assetResourcePath("assets/"), "");
    EXPECT_EQ(assetResourcePath("../secret"), "");
    EXPECT_EQ(assetResourcePath("img/../../x"), "");
}

} // namespace
} // namespace cvn
