#pragma once
// What the game page's download panel shows of the install job: the status line, the
// percent, the line under it, the bar and the pause/resume button. The job's own
// state decides everything; the panel keeps nothing.

#include "core/clock.h"
#include "install/download_job.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

// 512 -> "512 B", 1536 -> "1.5 KB", 3 MiB -> "3.0 MB", 5 GiB -> "5.0 GB" (one decimal
// above bytes; the unit changes only past a whole 1024 of the smaller one).
std::string sizeText(std::int64_t bytes);

// Under a minute "< 1 min"; minutes rounded to the nearest (a half rounds up) give
// "N min" below an hour, then "H h" or "H h MM min" (hours past 9, or whole hours,
// drop the minutes): 3720 s -> "1 h 02 min", 36000 s -> "10 h".
std::string remainingTimeText(std::int64_t seconds);

// Seconds the rest of the job takes at the present speed, rounded; none while
// nothing is arriving, before the first byte or once everything has arrived.
std::optional<std::int64_t> secondsLeft(std::int64_t done, std::int64_t total, std::int64_t speed);

// Whole seconds (truncated, never below 0) until the automatic retry; none without one.
std::optional<std::int64_t> secondsUntilRetry(std::optional<WallTime> retryAt, WallTime now);

struct DownloadPanelView {
    std::string status;
    bool warning = false;                // the red warning before the status: parts are being fetched again
    std::optional<std::string> percent;  // "42%" at the right of the status; none during a file check
    std::optional<std::string> detail;   // the fainter line under the status
    double bar = 0;                      // 0…1
    bool paused = false;                 // the button reads "Resume" instead of "Pause"
    bool toggles = true;                 // the Pause/Resume button is there: not for a job another process runs
};

// checkFraction: the pre-launch file check's progress while one runs for this game.
// downloadLimit: the download speed limit in MB/s this process's run keeps to when one
// is on; the line under the status then says so ("Speed limit 12.5 MB/s"). A job that
// another process runs (heldElsewhere) names that process and shows the limit it
// announced instead.
DownloadPanelView downloadPanelView(const DownloadJob& job, std::optional<double> checkFraction, WallTime now,
                                    std::optional<double> downloadLimit = std::nullopt);

// "Checking game files… 42%": the check's fraction as a whole percent, rounded down.
std::string fileCheckText(double fraction);

} // namespace cvn
