/*
 * Pins the texts and numbers that the download panel shows, from the small formatters up to the
 * whole view built from a job. Two builders, running and pausedJob, make the jobs; tests adjust
 * single fields, pass the job to downloadPanelView with an optional file-check fraction, a current
 * time and an optional speed limit, and compare the view that comes back. The time is an argument,
 * so countdowns come out the same on each run. The last two tests also take a job through
 * downloadJobView and downloadCaption, which give the short text for the shell.
 */
#include "ui/rules/count_format.h"
#include "ui/rules/download_caption.h"
#include "ui/rules/download_panel.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The unit is chosen from the exact byte count and the value is rounded afterwards, so one byte
// short of a megabyte stays in KB: 1'048'575 / 1024 = 1023.999, shown as "1024.0 KB". Plain bytes
// carry no decimal.
TEST(DownloadPanelRules, SizeTextPicksTheUnitPastEachWholeStep)
{
    const struct { std::int64_t bytes; const char* text; } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {3'250'000, "3.1 MB"},
        {1'073'741'823, "1024.0 MB"},
        {1'073'741'824, "1.0 GB"},
        {5'368'709'120, "5.0 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

TEST(DownloadPanelRules, RemainingTimeRoundsToTheNearestMinuteAndDropsMinutesPastNineHours)
{
    const struct { std::int64_t seconds; const char* text; } cases[] = {
        {0, "< 1 min"},
        {59, "< 1 min"},
        {60, "1 min"},
        {89, "1 min"},
        {90, "2 min"},          // a half rounds up
        {3569, "59 min"},
        {3570, "1 h"},          // 59.5 minutes round to an hour
        {3720, "1 h 02 min"},
        {7200, "2 h"},
        {35999, "10 h"},
        {36000, "10 h"},
        {9 * 3600 + 59 * 60, "9 h 59 min"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remainingTimeText(c.seconds), c.text) << c.seconds;
}

// Without a speed, before the first byte, or with nothing left to fetch the result is empty rather
// than zero, so a caller can tell "no estimate" from an estimate of 0 s.
TEST(DownloadPanelRules, SecondsLeftNeedSpeedAndSomethingStillToCome)
{
    EXPECT_EQ(secondsLeft(100, 1100, 300), 3);    // 3.33 rounds down
    EXPECT_EQ(secondsLeft(100, 1150, 300), 4);    // 3.5 rounds up
    EXPECT_FALSE(secondsLeft(100, 1100, 0));
    EXPECT_FALSE(secondsLeft(0, 1100, 300));
    EXPECT_FALSE(secondsLeft(1100, 1100, 300));
}

// The fraction is dropped, so 2900 ms gives 2. A retry time already past gives 0, while no retry
// at all gives an empty result; the status line words these two differently.
TEST(DownloadPanelRules, RetryCountdownIsTruncatedAndNeverNegative)
{
    const WallTime now = WallTime{} + 1000s;
    EXPECT_EQ(secondsUntilRetry(now + 400ms, now), 0);
    EXPECT_EQ(secondsUntilRetry(now + 2900ms, now), 2);
    EXPECT_EQ(secondsUntilRetry(now - 3s, now), 0);
    EXPECT_FALSE(secondsUntilRetry(std::nullopt, now));
}

TEST(DownloadPanelRules, FixedOneDecimalIgnoresTheLocaleAndRoundsHalvesUp)
{
    // 5.25 is exact in binary, so this is a true half: rounding halves to even would give 5.2.
    EXPECT_EQ(fixedOneDecimal(5.25), "5.3");
    EXPECT_EQ(fixedOneDecimal(2), "2.0");
    EXPECT_EQ(fixedOneDecimal(0.04), "0.0");
    EXPECT_EQ(fixedOneDecimal(-1.5), "-1.5");
}

// Builds an unpaused job whose percent follows from its byte counts. A total of 0 gives 0 percent
// instead of a division by zero.
DownloadJob running(std::int64_t received, std::int64_t total, std::int64_t speed)
{
    DownloadJob job;
    job.gameId = "emberfall";
    job.received = received;
    job.total = total;
    job.speed = speed;
    job.percent = total > 0 ? double(received) * 100.0 / double(total) : 0;
    return job;
}

// Builds a paused job at speed 0 with 500 of 1000 bytes received. retryIn counts from WallTime{},
// so a test that reads the countdown must pass that same time as now: 12s then reads "retrying in
// 12 s".
DownloadJob pausedJob(bool interrupted, bool fatal, std::optional<Millis> retryIn, DownloadFailure kind)
{
    DownloadJob job = running(500, 1000, 0);
    job.paused = true;
    job.interrupted = interrupted;
    job.fatal = fatal;
    if (retryIn)
        job.nextRetryAt = WallTime{} + *retryIn;
    job.failureKind = kind;
    return job;
}

// For a running job the byte counts and the speed choose the wording; for a paused one the
// interrupted and fatal flags, the retry time and the failure kind do. The estimate comes from the
// bytes left: 9 MB at 1 MB/s is 9 s, hence "< 1 min left".
TEST(DownloadPanelRules, StatusLineFollowsTheJobsState)
{
    const WallTime now{};
    DownloadJob retryingJob = running(1'048'576, 10 * 1'048'576, 1'048'576);
    retryingJob.hadWarning = true;
    DownloadJob stoppedWithMessage = pausedJob(true, true, std::nullopt, DownloadFailure::diskFull);
    stoppedWithMessage.failureMessage = "Not enough free disk space";
    const struct { const char* name; DownloadJob job; const char* status; } cases[] = {
        {"connecting", running(0, 0, 0), "Connecting…"},
        {"first bytes, nothing arriving", running(10, 0, 0), "Waiting for the server…"},
        {"downloading with an estimate", running(1'048'576, 10 * 1'048'576, 1'048'576),
         "Downloading · 1.0 MB/s · < 1 min left"},
        {"retrying", retryingJob, "Downloading (retrying) · 1.0 MB/s · < 1 min left"},
        {"no estimate before the first byte", running(0, 1000, 512), "Downloading · 512 B/s"},
        {"everything arrived", running(1000, 1000, 0), "Verifying files…"},
        {"paused by the player", pausedJob(false, false, std::nullopt, DownloadFailure::network), "Paused"},
        {"interrupted, no retry", pausedJob(true, false, std::nullopt, DownloadFailure::network),
         "Interrupted · Resume to continue"},
        {"retry in 0.4 s", pausedJob(true, false, 400ms, DownloadFailure::network),
         "Connection problem · retrying in 0 s"},
        {"files in use", pausedJob(true, false, 12s, DownloadFailure::inUse),
         "Game files in use · close the game · retrying in 12 s"},
        {"stopped without a message", pausedJob(true, true, std::nullopt, DownloadFailure::permission),
         "Stopped · fix the problem, then Resume"},
        {"stopped with a message", stoppedWithMessage, "Not enough free disk space"},
    };
    for (const auto& c : cases) {
        const DownloadPanelView view = downloadPanelView(c.job, std::nullopt, now);
        EXPECT_EQ(view.status, c.status) << c.name;
        // Pausing hides the warning, so the flag on the job alone is not enough to show it.
        EXPECT_EQ(view.warning, c.job.hadWarning && !c.job.paused) << c.name;
        EXPECT_EQ(view.paused, c.job.paused) << c.name;
        // Even the jobs with a total of 0 have a percent, unlike a view that shows a file check.
        EXPECT_TRUE(view.percent.has_value()) << c.name;
    }
}

// The file-check fraction takes over the view although the job is complete and names a file. The
// text is cut to a whole percent, 0.427 to 42%, while the bar keeps the full fraction.
TEST(DownloadPanelRules, AFileCheckReplacesTheStatusPercentAndBar)
{
    DownloadJob job = running(1000, 1000, 0);
    job.percent = 100;
    job.verifyingFile = "data/pak0.bin";
    const DownloadPanelView checking = downloadPanelView(job, 0.427, WallTime{});
    EXPECT_EQ(checking.status, "Checking game files… 42%");
    EXPECT_FALSE(checking.percent);
    EXPECT_FALSE(checking.detail);
    EXPECT_DOUBLE_EQ(checking.bar, 0.427);

    // Without a fraction the same job is judged by its own state again, and verifyingFile appears
    // in the detail.
    const DownloadPanelView verifying = downloadPanelView(job, std::nullopt, WallTime{});
    EXPECT_EQ(verifying.status, "Verifying files…");
    EXPECT_EQ(verifying.percent, "100%");
    EXPECT_EQ(verifying.detail, "Verifying · data/pak0.bin");
    EXPECT_DOUBLE_EQ(verifying.bar, 1.0);

    job.paused = true; // a paused job shows no verifying line
    EXPECT_FALSE(downloadPanelView(job, std::nullopt, WallTime{}).detail);
}

// Copying becomes the status when bytes were copied and the speed is 0. Once the network delivers,
// the download text wins and the copied amount stays in the detail.
TEST(DownloadPanelRules, AMoveShowsTheCopiedBytesApartFromTheDownload)
{
    const struct {
        const char* name;
        std::int64_t copied;
        std::int64_t speed;
        std::optional<std::string> verifying;
        const char* status;
        std::optional<std::string> detail;
    } cases[] = {
        {"copying, nothing from the network", 3 * 1'048'576, 0, std::nullopt, "Copying from the old folder…",
         "Copied 3.0 MB from the old folder"},
        {"copying while checking a copy", 3 * 1'048'576, 0, "data/pak0.bin", "Copying from the old folder…",
         "Copied 3.0 MB from the old folder · Verifying · data/pak0.bin"},
        {"downloading what the old folder lacked", 3 * 1'048'576, 1'048'576, std::nullopt,
         "Downloading · 1.0 MB/s · < 1 min left", "Copied 3.0 MB from the old folder"},
        {"no move", 0, 0, std::nullopt, "Waiting for the server…", std::nullopt},
    };
    for (const auto& c : cases) {
        DownloadJob job = running(4 * 1'048'576, 10 * 1'048'576, c.speed);
        job.copied = c.copied;
        job.verifyingFile = c.verifying;
        const DownloadPanelView view = downloadPanelView(job, std::nullopt, WallTime{});
        EXPECT_EQ(view.status, c.status) << c.name;
        // Both sides are optionals, so the row without a move demands an absent detail, not an
        // empty text.
        EXPECT_EQ(view.detail, c.detail) << c.name;
    }
}

// The detail keeps a fixed order of limit, copied bytes and file being verified, joined by a
// middle dot. A part that does not apply is left out together with its separator.
TEST(DownloadPanelRules, ASpeedLimitIsNamedUnderTheStatusWhileTheJobRuns)
{
    DownloadJob job = running(4 * 1'048'576, 10 * 1'048'576, 5 * 1'048'576);
    EXPECT_EQ(downloadPanelView(job, std::nullopt, WallTime{}, 5.0).detail, "Speed limit 5.0 MB/s");
    job.copied = 1'048'576;
    job.verifyingFile = "data/pak0.bin";
    EXPECT_EQ(downloadPanelView(job, std::nullopt, WallTime{}, 12.5).detail,
              "Speed limit 12.5 MB/s · Copied 1.0 MB from the old folder · Verifying · data/pak0.bin");
    EXPECT_EQ(downloadPanelView(job, std::nullopt, WallTime{}).detail,
              "Copied 1.0 MB from the old folder · Verifying · data/pak0.bin");
    // Pausing empties the whole detail, even with copied bytes, a file name and a limit all
    // present.
    job.paused = true;
    EXPECT_FALSE(downloadPanelView(job, std::nullopt, WallTime{}, 5.0).detail);
}

// A job another process runs shows that process, its retry countdown and its own limit;
// this window's limit (the argument) does not apply to it.
TEST(DownloadPanelRules, AJobAnotherProcessRunsShowsThatProcessAndItsLimit)
{
    // The holder's values are, by what the panel makes of them, process number, program name,
    // retry time in epoch milliseconds, retry reason and limit in bytes per second: 4'194'304 /
    // 1'048'576 gives 4.0 MB/s.
    struct Case {
        const char* name;
        platform::JobLockHolder holder;
        std::string status;
        std::optional<std::string> detail;
    };
    // The retry time in the third case lies 12.5 s after this moment, and the fraction is dropped:
    // "retrying in 12 s".
    const WallTime now{std::chrono::milliseconds(1'765'000'000'000)};
    const Case cases[] = {
        {"a one-run limit", {4242, "cvn", std::nullopt, "", 4'194'304}, "Downloading in cvn (process 4242)",
         "Speed limit 4.0 MB/s"},
        {"no limit there", {4242, "cvn"}, "Downloading in cvn (process 4242)", std::nullopt},
        {"waiting for its retry", {4242, "cvn", 1'765'000'012'500, "network", 524'288},
         "Downloading in cvn (process 4242) · retrying in 12 s", "Speed limit 0.5 MB/s"},
        {"an unnamed holder", {}, "Downloading in another program", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadJob job = running(4 * 1'048'576, 10 * 1'048'576, 0);
        job.percent = 40;
        // The job is marked paused here, yet the view must not say so: a holder takes precedence
        // over the paused flag.
        job.paused = true;
        job.heldElsewhere = c.holder;
        const DownloadPanelView view = downloadPanelView(job, std::nullopt, now, 12.5);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_EQ(view.percent, "40%");
        EXPECT_FALSE(view.toggles) << "this window cannot pause or resume that run";
        EXPECT_FALSE(view.paused);
        EXPECT_EQ(downloadCaption(downloadJobView(job)), "Downloading") << "the shell's pill";
    }
}

TEST(DownloadPanelRules, TheShellsViewOfAJobNamesItsStopAndRetry)
{
    DownloadJob job = pausedJob(true, false, 5s, DownloadFailure::inUse);
    // Replaces the 50 that pausedJob worked out, so the check below shows that progress follows
    // percent and not the byte counts.
    job.percent = 41.6;
    const DownloadJobView retry = downloadJobView(job);
    EXPECT_EQ(retry.gameId, "emberfall");
    EXPECT_DOUBLE_EQ(retry.progress, 41.6);
    EXPECT_TRUE(retry.retryScheduled);
    EXPECT_FALSE(retry.stopped);
    EXPECT_EQ(downloadCaption(retry), "Files in use");
    EXPECT_EQ(downloadCaption(downloadJobView(pausedJob(true, true, std::nullopt, DownloadFailure::diskFull))),
              "Download stopped");
    EXPECT_EQ(downloadCaption(downloadJobView(running(1, 2, 1))), "Downloading");
}

} // namespace
} // namespace cvn
