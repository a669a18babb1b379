/*
 * Reduces a download job to the flags the screens need, then words them as a caption, a percentage
 * and a bar fraction. downloadJobView() sets stopped and retryScheduled only together with paused,
 * which downloadCaption() tests first.
 */
#include "ui/rules/download_caption.h"

#include <algorithm>
#include <cmath>

namespace cvn {

DownloadJobView downloadJobView(const DownloadJob& job)
{
    DownloadJobView view;
    view.gameId = job.gameId;
    view.progress = job.percent;
    // A job another process runs is paused only in this one's bookkeeping: for the
    // player it is downloading.
    const bool pausedHere = job.paused && !job.heldElsewhere;
    view.paused = pausedHere;
    view.stopped = pausedHere && job.interrupted && job.fatal;
    view.retryScheduled = pausedHere && job.nextRetryAt.has_value();
    view.lastFailureInUse = job.failureKind == DownloadFailure::inUse;
    return view;
}

std::optional<DownloadJobView> activeJobView(const std::optional<DownloadJob>& job)
{
    if (!job)
        return std::nullopt;
    return downloadJobView(*job);
}

std::string downloadCaption(const DownloadJobView& job)
{
    if (!job.paused)
        return "Downloading";
    // A fatal stop outranks a scheduled retry.
    if (job.stopped)
        return "Download stopped";
    if (!job.retryScheduled)
        return "Download paused";
    return job.lastFailureInUse ? "Files in use" : "Reconnecting";
}

std::string progressPercentText(double progress)
{
    // Rounds to the nearest whole number, halves away from zero: 41.5 gives "42%" and 99.5 already
    // gives "100%".
    return std::to_string(static_cast<long long>(std::llround(progress))) + "%";
}

double progressFraction(double progress)
{
    return std::clamp(progress / 100.0, 0.0, 1.0);
}

} // namespace cvn
