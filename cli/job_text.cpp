/*
 * Builds the texts that describe an install job, without printing anything or changing the job.
 * The current time is passed in, so a countdown depends on the arguments alone. The two progress
 * lines are put together from the same smaller pieces (sizes, copied bytes, state), and the job
 * runner compares each result with the last one shown to decide whether to print.
 */
#include "cli/job_text.h"

#include "install/download_limit.h"
#include "install/download_outcome.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cvn::cli {
namespace {

constexpr int kBarWidth = 24;

// Hours appear from 3600 s on: 3725 s gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so
// "1:02:05", while 245 s gives "4:05".
std::string durationText(std::int64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

// Verifying counts as downloading here, and jobStateText looks at the failure fields just for a
// paused job.
bool downloading(const DownloadJob& job)
{
    return !job.paused;
}

} // namespace

std::string byteText(std::int64_t bytes)
{
    static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    std::size_t unit = 0;
    // 1,234,567 is divided twice, to 1234.567 and then 1.234567, and reads "1.2 MB". The second
    // condition stops at the last unit, so larger values stay in TB.
    while (value >= 1000.0 && unit + 1 < std::size(kUnits)) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%lld B", static_cast<long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

namespace {

// "retrying in 27 s (network)"; never below 0 s.
std::string retryCountdown(WallTime now, WallTime retryAt, const std::string& reason)
{
    return "retrying in " + std::to_string(std::max<std::int64_t>(wholeSecondsBetween(now, retryAt), 0)) + " s (" +
           reason + ")";
}

} // namespace

std::string jobStateText(const DownloadJob& job, std::optional<WallTime> now)
{
    if (downloading(job))
        return job.verifyingFile ? "verifying" : "downloading";
    // Tested before the interruption, so a job marked as both reads as stopped and promises no
    // retry.
    if (job.fatal)
        return "stopped: " + job.failureMessage.value_or("the download failed");
    if (job.interrupted) {
        const std::string reason =
            job.failureKind ? std::string(downloadFailureName(*job.failureKind)) : std::string("service unreachable");
        if (job.nextRetryAt && now)
            return retryCountdown(*now, *job.nextRetryAt, reason);
        // Without a time the text holds no seconds, so a waiting job gives the same line at each
        // tick and is not printed again.
        return (job.nextRetryAt ? "waiting to retry (" : "interrupted (") + reason + ")";
    }
    return "paused";
}

std::string keepsFailingText(const DownloadJob& job)
{
    return "The download failed " + std::to_string(job.failures) + " times in a row. Run the command again to resume.";
}

std::string heldJobText(const platform::JobLockHolder& holder, WallTime now)
{
    std::string text = holder.processId > 0
                           ? "running in " + holder.program + " (process " + std::to_string(holder.processId) + ")"
                           : std::string("running in another process");
    if (holder.retryAtMs)
        text += ", " + retryCountdown(now, WallTime(std::chrono::milliseconds(*holder.retryAtMs)), holder.retryReason);
    if (const std::optional<double> limit = downloadLimitOfRate(holder.limitBytesPerSecond))
        text += ", limit " + downloadLimitValueText(limit) + " MB/s";
    return text;
}

namespace {

// A moved game's bytes taken from its old folder, apart from the downloaded ones.
std::string copiedText(const DownloadJob& job)
{
    return job.copied > 0 ? " (" + byteText(job.copied) + " copied)" : "";
}

} // namespace

std::string progressBarLine(const DownloadJob& job, WallTime now)
{
    // 45 percent gives 45 / 100 * 24 = 10.8, rounded to 11 '#' and 13 '.'. The clamps keep both
    // counts within the bar, since a negative one would turn into a huge string length.
    const int filled = static_cast<int>(std::lround(job.percent / 100.0 * kBarWidth));
    std::string line = "[" + std::string(static_cast<std::size_t>(std::clamp(filled, 0, kBarWidth)), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - std::clamp(filled, 0, kBarWidth)), '.') + "]";
    char percent[16];
    // The cast cuts the fraction off, so 99.9 shows as 99% and 100% waits for the full value.
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(job.percent));
    line += percent;
    line += "  " + byteText(job.received) + " / " + byteText(job.total) + copiedText(job);
    if (downloading(job)) {
        line += "  " + byteText(job.speed) + "/s";
        // A speed of 0 would divide by zero, so no time is shown then. With 1,500,000 bytes left
        // at 350,000 per second the result is cut to 4 s, "0:04".
        if (job.speed > 0 && job.total > job.received)
            line += "  " + durationText((job.total - job.received) / job.speed) + " left";
    } else {
        line += "  " + jobStateText(job, now);
    }
    if (const auto& file = job.verifyingFile ? job.verifyingFile : job.currentFile)
        line += "  " + *file;
    return line;
}

std::string progressChangeLine(const DownloadJob& job)
{
    std::string line = std::to_string(static_cast<int>(job.percent)) + "% " + byteText(job.received) + " / " +
                       byteText(job.total) + copiedText(job) + " " + jobStateText(job, std::nullopt);
    if (job.currentFile)
        line += " " + *job.currentFile;
    return line;
}

} // namespace cvn::cli
