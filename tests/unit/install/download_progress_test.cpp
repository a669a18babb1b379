// Progress and speed of a run on the manual clock: what is reported when, and how
// the speed follows the data.
#include "core/manual_clock.h"
#include "install/download_progress.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// One call of the progress callback; the defaulted comparison lets whole lists of reports be
// compared.
struct Report {
    std::int64_t received, total, speed;
    bool operator==(const Report&) const = default;
};

// GoogleTest finds this by its name and prints readable figures instead of raw bytes when a
// comparison fails.
void PrintTo(const Report& r, std::ostream* out) { *out << r.received << "/" << r.total << " @" << r.speed; }

class DownloadProgressTest : public ::testing::Test {
protected:
    // Needs at least one report; start() makes the first.
    Report last() const { return reports.back(); }

    ManualClock clock;
    ScopedClock installed{clock};
    std::vector<Report> reports;
    DownloadProgress progress{[this](std::int64_t r, std::int64_t t, std::int64_t s) {
                                  reports.push_back({r, t, s});
                              }};
};

TEST_F(DownloadProgressTest, StartsWithWhatIsPresentAndSamplesOnDataOnlyAfter399Ms)
{
    // The 1000 bytes already present are reported at once, with speed zero.
    progress.start(10'000'000, 1000);
    EXPECT_EQ(reports, (std::vector<Report>{{1000, 10'000'000, 0}}));
    clock.advance(399ms);
    progress.addReceived(4000);
    EXPECT_EQ(reports.size(), 1u) << "399 ms is not more than 399 ms";
    clock.advance(1ms);
    progress.addReceived(4000);
    ASSERT_EQ(reports.size(), 2u);
    // The 4000 bytes that brought no report still count in this sample, and 8000 / 0.4 s is
    // 20,000. The first speed is taken as measured, without smoothing from zero.
    EXPECT_EQ(last(), (Report{9000, 10'000'000, 20'000})); // 8000 bytes in 400 ms
    // Leaves out the 1000 bytes present at the start.
    EXPECT_EQ(progress.bytesThisRun(), 8000);
}

TEST_F(DownloadProgressTest, SpeedIsSmoothedAndCreditsDoNotCountAsSpeed)
{
    progress.start(10'000'000, 0);
    clock.advance(1000ms);
    progress.addReceived(100'000); // no sample: the last sample was 1000 ms ago -> samples
    EXPECT_EQ(last().speed, 100'000);
    // Credited bytes raise the received total only. Counted as data, they would make the next
    // sample 5,200,000 bytes instead of 200,000.
    progress.credit(5'000'000);
    EXPECT_EQ(last(), (Report{5'100'000, 10'000'000, 100'000})) << "credits report at once";
    clock.advance(1000ms);
    progress.addReceived(200'000);
    EXPECT_EQ(last().speed, 130'000); // 0.7 * 100000 + 0.3 * 200000
    EXPECT_EQ(progress.bytesThisRun(), 300'000);
}

TEST_F(DownloadProgressTest, WithoutDataForMoreThan1500MsTheSpeedHalvesThenDrops)
{
    progress.start(10'000'000, 0);
    clock.advance(1000ms);
    progress.addReceived(8192);
    EXPECT_EQ(last().speed, 8192);
    clock.advance(1000ms);
    progress.sample(); // 1000 ms since the data: 0.7 * 8192 = 5734.4
    EXPECT_EQ(last().speed, 5734);
    clock.advance(501ms);
    progress.sample(); // 1501 ms since the data: smoothed to 4014.08, halved
    EXPECT_EQ(last().speed, 2007);
    clock.advance(1000ms);
    // The limit of 1024 applies before halving: 1404.9 is above it, so 702 is still reported.
    // Smoothing goes on from the halved value, 0.7 * 2007.04.
    progress.sample(); // 1404.9 halved
    EXPECT_EQ(last().speed, 702);
    clock.advance(1000ms);
    progress.sample(); // 491.7 is under 1024: zero
    EXPECT_EQ(last().speed, 0);
}

TEST_F(DownloadProgressTest, ARollbackIsReportedWithTheNextSampleAndNeverAsNegativeSpeed)
{
    progress.start(10'000'000, 10'000);
    clock.advance(1000ms);
    progress.addReceived(1000);
    const std::size_t before = reports.size();
    // Leaves 10,000 + 1000 - 6000 = 5000 bytes, but makes no report of its own.
    progress.subtract(6000);
    EXPECT_EQ(reports.size(), before);
    clock.advance(1000ms);
    // The sum is 700 - 1800 = -1100, reported as zero.
    progress.sample(); // 0.7 * 1000 + 0.3 * -6000 is below zero
    EXPECT_EQ(last().received, 5000);
    EXPECT_EQ(last().speed, 0);
    progress.sample(); // same instant: nothing
    EXPECT_EQ(reports.size(), before + 1);
}

} // namespace
} // namespace cvn
