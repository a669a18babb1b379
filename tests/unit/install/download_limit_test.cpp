// The download speed limit as the settings file and the command line give it.
#include "install/download_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cvn {
namespace {

// A reading carries two answers, the limit and an error text. "off" and an empty text give no
// limit without an error, so a missing limit alone does not tell a wish for full speed from a
// refused text.
TEST(DownloadLimit, TextsAreSpeedsWithOneDecimalOrNoLimit)
{
    const struct {
        // Values are rounded to one decimal: " 7.25 " loses its blanks and becomes 7.3. Exponents,
        // a decimal comma and a point without digits on both sides are refused, although a general
        // number parser might take some of them.
        const char* text;
        std::optional<double> limit;
        bool error;
    } cases[] = {
        {"12.5", 12.5, false},
        {"12", 12.0, false},
        {" 7.25 ", 7.3, false},
        {"0.1", 0.1, false},
        {"10000", 10000.0, false},
        {"off", std::nullopt, false},
        {"", std::nullopt, false},
        {"0", std::nullopt, true},
        {"0.04", std::nullopt, true},
        {"-5", std::nullopt, true},
        {"fast", std::nullopt, true},
        {"12,5", std::nullopt, true},
        {"1e3", std::nullopt, true},
        {"12.", std::nullopt, true},
        {".5", std::nullopt, true},
        {"10000.1", std::nullopt, true},
        {"99999999999999999999", std::nullopt, true},
        {"nan", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const DownloadLimitReading reading = downloadLimitFromText(c.text);
        EXPECT_EQ(reading.limit, c.limit) << '"' << c.text << '"';
        EXPECT_EQ(!reading.error.empty(), c.error) << '"' << c.text << '"';
    }
    EXPECT_EQ(downloadLimitFromText("fast").error,
              "download limit \"fast\" is not a speed from 0.1 to 10000 MB/s; no limit");
}

TEST(DownloadLimit, NumbersOfTheSettingsFileAreCheckedTheSameWay)
{
    // Rounding can lift a number into the range: 0.06 is below 0.1 but reads as 0.1.
    const struct {
        double number;
        std::optional<double> limit;
    } cases[] = {
        {12.5, 12.5}, {3, 3.0}, {0.06, 0.1}, {0.0, std::nullopt}, {-1, std::nullopt}, {1e12, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) {
        const DownloadLimitReading reading = downloadLimitFromNumber(c.number);
        EXPECT_EQ(reading.limit, c.limit) << c.number;
        // A number has no way to say "off", so here a missing limit comes with an error, even for
        // 0.0.
        EXPECT_EQ(reading.error.empty(), c.limit.has_value()) << c.number;
    }
}

TEST(DownloadLimit, ALimitIsBytesPerSecondInTheUnitsThePanelShows)
{
    EXPECT_EQ(downloadLimitBytesPerSecond(std::nullopt), 0);
    // One MB is 1048576 bytes here: 12.5 * 1048576 = 13107200. For 0.1 the product is 104857.6 and
    // the fraction is cut off.
    EXPECT_EQ(downloadLimitBytesPerSecond(12.5), 13'107'200);
    EXPECT_EQ(downloadLimitBytesPerSecond(0.1), 104'857);
    EXPECT_EQ(downloadLimitValueText(12.5), "12.5");
    EXPECT_EQ(downloadLimitValueText(3.0), "3.0");
    EXPECT_EQ(downloadLimitValueText(std::nullopt), "off");
}

TEST(DownloadLimit, ARateInForceReadsBackAsTheLimitItCameFrom)
{
    // Cutting the fraction loses less than one byte per second, so rounding to one decimal
    // recovers the limit: 104857 / 1048576 is about 0.0999994, which reads as 0.1.
    for (const double limit : {0.1, 0.5, 3.0, 12.5, 99.9, 10000.0})
        EXPECT_EQ(downloadLimitOfRate(downloadLimitBytesPerSecond(limit)), limit) << limit;
    EXPECT_EQ(downloadLimitOfRate(0), std::nullopt);
    EXPECT_EQ(downloadLimitOfRate(-5), std::nullopt);
    // One byte per second would round to 0.0, which is no valid limit, so the result is raised to
    // 0.1.
    EXPECT_EQ(downloadLimitOfRate(1), 0.1) << "a rate below the smallest limit still shows as one";
    EXPECT_EQ(downloadLimitOfRate(1'572'864), 1.5);
}

} // namespace
} // namespace cvn
