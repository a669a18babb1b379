#include "ui/rules/download_panel.h"

#include "install/download_limit.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_caption.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvn {
namespace {

std::string oneDecimal(double value, const char* unit)
{
    return fixedOneDecimal(value) + " " + unit;
}

std::string twoDigits(std::int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// The job is transferring (not paused) and parts of it failed since it started or
// was last resumed, so they are being fetched again.
bool retrying(const DownloadJob& job)
{
    return !job.paused && job.hadWarning;
}

std::string pausedStatus(const DownloadJob& job, WallTime now)
{
    if (!job.interrupted)
        return "Paused";
    // Tested before the countdown, so a fatal failure shows no retry time even if nextRetryAt is
    // set.
    if (job.fatal)
        return job.failureMessage.value_or("Stopped · fix the problem, then Resume");
    const std::optional<std::int64_t> wait = secondsUntilRetry(job.nextRetryAt, now);
    if (!wait)
        return "Interrupted · Resume to continue";
    const std::string countdown = "retrying in " + std::to_string(*wait) + " s";
    if (job.failureKind == DownloadFailure::inUse)
        return "Game files in use · close the game · " + countdown;
    return "Connection problem · " + countdown;
}

// A job another process runs: who runs it, and its retry countdown while it waits.
std::string heldElsewhereStatus(const platform::JobLockHolder& holder, WallTime now)
{
    std::string text = holder.processId > 0
                           ? "Downloading in " + (holder.program.empty() ? std::string("another program") : holder.program) +
                                 " (process " + std::to_string(holder.processId) + ")"
                           : std::string("Downloading in another program");
    if (const std::optional<std::int64_t> wait =
            holder.retryAtMs ? secondsUntilRetry(WallTime(Millis(*holder.retryAtMs)), now) : std::nullopt)
        text += " · retrying in " + std::to_string(*wait) + " s";
    return text;
}

std::string runningStatus(const DownloadJob& job)
{
    if (job.total >= 1 && job.received >= job.total)
        return "Verifying files…";
    if (job.speed > 0) {
        std::string text = retrying(job) ? "Downloading (retrying)" : "Downloading";
        text += " · " + sizeText(job.speed) + "/s";
        if (const auto left = secondsLeft(job.received, job.total, job.speed))
            text += " · " + remainingTimeText(*left) + " left";
        return text;
    }
    if (job.copied > 0)
        return "Copying from the old folder…";
    return job.received > 0 ? "Waiting for the server…" : "Connecting…";
}

// The line under the status: the speed limit when one is on, the bytes a move took
// from the old folder (kept apart from the downloaded ones), and the file being
// verified.
std::optional<std::string> detailLine(const DownloadJob& job, std::optional<double> downloadLimit)
{
    std::vector<std::string> parts;
    if (downloadLimit)
        parts.push_back("Speed limit " + downloadLimitValueText(downloadLimit) + " MB/s");
    if (job.copied > 0)
        parts.push_back("Copied " + sizeText(job.copied) + " from the old folder");
    if (job.verifyingFile)
        parts.push_back("Verifying · " + *job.verifyingFile);
    if (parts.empty())
        return std::nullopt;
    std::string line = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        line += " · " + parts[i];
    return line;
}

} // namespace

std::string sizeText(std::int64_t bytes)
{
    // The limits are one below a power of 1024, so exactly 1073741824 bytes already reads as 1.0
    // GB.
    if (bytes > 1'073'741'823)
        return oneDecimal(double(bytes) / 1073741824.0, "GB");
    if (bytes > 1'048'575)
        return oneDecimal(double(bytes) / 1048576.0, "MB");
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    return oneDecimal(double(bytes) / 1024.0, "KB");
}

std::string remainingTimeText(std::int64_t seconds)
{
    if (seconds < 60)
        return "< 1 min";
    // 89 s gives 119 / 60 = 1 and 90 s gives 2; 3570 s gives 60, which moves on to the hour form
    // as "1 h".
    const std::int64_t minutes = (seconds + 30) / 60; // nearest minute, a half rounds up
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (hours > 9 || rest == 0)
        return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + twoDigits(rest) + " min";
}

std::optional<std::int64_t> secondsLeft(std::int64_t done, std::int64_t total, std::int64_t speed)
{
    // Keeps the division below from a zero speed; an unknown total of 0 also ends here, since done
    // >= total.
    if (speed <= 0 || done <= 0 || done >= total)
        return std::nullopt;
    return std::llround(double(total - done) / double(speed));
}

std::optional<std::int64_t> secondsUntilRetry(std::optional<WallTime> retryAt, WallTime now)
{
    if (!retryAt)
        return std::nullopt;
    // A retry time already past counts as 0, so the status reads "retrying in 0 s" rather than a
    // negative number.
    return std::max<std::int64_t>(0, wholeSecondsBetween(now, *retryAt));
}

std::string fileCheckText(double fraction)
{
    // Rounding down keeps 0.999 at 99%, so 100% appears only once the fraction reaches 1.
    const auto percent = static_cast<long long>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
    return "Checking game files… " + std::to_string(percent) + "%";
}

DownloadPanelView downloadPanelView(const DownloadJob& job, std::optional<double> checkFraction, WallTime now,
                                    std::optional<double> downloadLimit)
{
    DownloadPanelView view;
    view.paused = job.paused;
    view.warning = retrying(job);
    const bool checking = !job.paused && checkFraction.has_value();
    if (checking) {
        view.status = fileCheckText(*checkFraction);
        view.bar = std::clamp(*checkFraction, 0.0, 1.0);
        return view;
    }
    view.percent = progressPercentText(job.percent);
    view.bar = progressFraction(job.percent);
    if (job.heldElsewhere) {
        // That process's run, under the limit it keeps to (a one-run `--limit` or its
        // setting), which need not be this window's setting.
        view.status = heldElsewhereStatus(*job.heldElsewhere, now);
        view.detail = detailLine(job, downloadLimitOfRate(job.heldElsewhere->limitBytesPerSecond));
        // This window can neither pause nor resume that process's run.
        view.paused = false;
        view.toggles = false;
        return view;
    }
    view.status = job.paused ? pausedStatus(job, now) : runningStatus(job);
    if (!job.paused)
        view.detail = detailLine(job, downloadLimit);
    return view;
}

} // namespace cvn
