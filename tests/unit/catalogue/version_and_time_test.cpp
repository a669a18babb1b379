/*
 * Checks the ordering of dotted version texts and the wording of elapsed times, each with a table
 * of cases around the points where the answer changes. The time cases run under a manually
 * controlled clock, which the tested function reads as the current moment.
 */
#include "catalogue/relative_time.h"
#include "core/manual_clock.h"
#include "core/version_compare.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(IsNewerVersion, ComparesDottedNumbersPieceByPiece)
{
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Pieces compare as numbers, so 10 beats 9, and a missing or unreadable piece counts as 0.
    // "1..2" therefore reads as 1.0.2 and is newer than 1.0.1.
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},
        {"1.x", "1.0", false},  // "x" counts as 0
        {"1.1", "1.x", true},
        {"2.0", "1.9", true},
        {" 2 . 1 ", "2.0", true}, // blanks around pieces are ignored
        {"", "0", false},
        {"1..2", "1.0.1", true},
        {"1.0", "1.0", false},
        {"99999999999999999999", "1", false}, // too large to read: 0
        {"-1", "0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(RelativeTimeText, ChangesUnitAtItsBoundaries)
{
    using namespace std::chrono;
    struct Case {
        seconds ago;
        const char* text;
    };
    // Units are rounded down, so 119 seconds is still 1 minute. "Yesterday" means 24 to under 48
    // elapsed hours, whatever the calendar date.
    const Case cases[] = {
        {seconds(-3600), "Just now"}, // in the future
        {seconds(0), "Just now"},
        {seconds(59), "Just now"},
        {seconds(60), "1 minute ago"},
        {seconds(119), "1 minute ago"},
        {seconds(120), "2 minutes ago"},
        {minutes(59) + seconds(59), "59 minutes ago"},
        {minutes(60), "1 hour ago"},
        {hours(2), "2 hours ago"},
        {hours(23) + minutes(59), "23 hours ago"},
        {hours(24), "Yesterday"},
        {hours(47) + minutes(59), "Yesterday"},
        {hours(48), "2 days ago"},
        {hours(24 * 30), "30 days ago"},
    };
    // With the clock standing still, both readings of now agree and 59 and 60 seconds fall exactly
    // on their sides of the boundary.
    ManualClock clock;
    ScopedClock installed(clock);
    for (const Case& c : cases)
        EXPECT_EQ(relativeTimeText(clock.now() - c.ago), c.text) << c.ago.count() << " s";
}

} // namespace
} // namespace cvn
