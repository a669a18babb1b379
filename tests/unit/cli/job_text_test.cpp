/*
 * Checks the one-line status texts for a download, one built from a job in this process and the
 * other from what a job lock says about its holder. The current time is passed in by each case, so
 * the countdowns are exact without a manual clock.
 */
#include "cli/job_text.h"

#include <gtest/gtest.h>

namespace cvn::cli {
namespace {

using namespace std::chrono_literals;

const WallTime kNow = WallTime(std::chrono::milliseconds(1'765'000'000'000));

DownloadJob interruptedJob(std::optional<DownloadFailure> kind, std::optional<WallTime> retryAt)
{
    DownloadJob job;
    job.gameId = "emberfall";
    // Set together with interrupted, while a pause by the player sets paused alone; the expected
    // texts therefore show that interrupted is looked at before paused.
    job.paused = true;
    job.interrupted = true;
    job.failureKind = kind;
    job.nextRetryAt = retryAt;
    return job;
}

TEST(JobStateText, NamesTheStateAndCountsDownToTheRetry)
{
    DownloadJob running;
    DownloadJob verifying;
    verifying.verifyingFile = "data/a.pak";
    DownloadJob paused;
    paused.paused = true;
    DownloadJob stopped = interruptedJob(DownloadFailure::diskFull, std::nullopt);
    // The job is still paused and interrupted with a failure kind, so the expected text proves
    // that fatal outranks them all and shows the message instead of the kind.
    stopped.fatal = true;
    stopped.failureMessage = "Not enough disk space";
    // A wait of 27.4 s reads as 27 s, and a retry 3 s overdue as 0 s, never negative.
    const struct {
        const char* name;
        DownloadJob job;
        std::optional<WallTime> now;
        std::string expected;
    } cases[] = {
        {"running", running, kNow, "downloading"},
        {"hashing a file", verifying, kNow, "verifying"},
        {"paused by the player", paused, kNow, "paused"},
        {"fatal", stopped, kNow, "stopped: Not enough disk space"},
        {"retry ahead", interruptedJob(DownloadFailure::network, kNow + 27s + 400ms), kNow, "retrying in 27 s (network)"},
        {"retry overdue", interruptedJob(DownloadFailure::server, kNow - 3s), kNow, "retrying in 0 s (server)"},
        {"manifest unreachable", interruptedJob(std::nullopt, kNow + 10s), kNow, "retrying in 10 s (service unreachable)"},
        {"no clock given", interruptedJob(DownloadFailure::network, kNow + 10s), std::nullopt,
         "waiting to retry (network)"},
        {"no retry planned", interruptedJob(DownloadFailure::inUse, std::nullopt), kNow, "interrupted (inUse)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobStateText(c.job, c.now), c.expected) << c.name;
}

TEST(HeldJobText, NamesTheHolderItsRetryCountdownAndItsLimit)
{
    // The holder keeps its retry time as plain milliseconds since the epoch: kNow + 45s becomes
    // 1'765'000'045'000.
    const auto at = [](WallTime time) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    };
    // Limits are bytes per second, shown in units of 1'048'576: 13'107'200 gives 12.5 MB/s.
    // Without one, the text ends earlier.
    const struct {
        platform::JobLockHolder holder;
        std::string expected;
    } cases[] = {
        {{4242, "cvn", std::nullopt, ""}, "running in cvn (process 4242)"},
        {{0, "", std::nullopt, ""}, "running in another process"},
        {{77, "cvn_launcher", at(kNow + 45s), "network"}, "running in cvn_launcher (process 77), retrying in 45 s (network)"},
        {{77, "cvn_launcher", at(kNow - 1s), "service unreachable"},
         "running in cvn_launcher (process 77), retrying in 0 s (service unreachable)"},
        {{4242, "cvn", std::nullopt, "", 4'194'304}, "running in cvn (process 4242), limit 4.0 MB/s"},
        {{77, "cvn_launcher", at(kNow + 45s), "network", 13'107'200},
         "running in cvn_launcher (process 77), retrying in 45 s (network), limit 12.5 MB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(heldJobText(c.holder, kNow), c.expected) << c.expected;
}

} // namespace
} // namespace cvn::cli
