#pragma once
// What the interface shows of the active download job.

#include "install/download_job.h"

#include <optional>
#include <string>

namespace cvn {

// The part of a download job the screens read.
struct DownloadJobView {
    std::string gameId;
    double progress = 0;           // percent, 0-100
    bool paused = false;
    bool stopped = false;
    bool retryScheduled = false;   // an automatic retry is pending
    bool lastFailureInUse = false; // the last failure was a file held by another program
};

// The screens' view of the controller's install job.
DownloadJobView downloadJobView(const DownloadJob& job);
// The same for the job the controller may hold; none while no job exists.
std::optional<DownloadJobView> activeJobView(const std::optional<DownloadJob>& job);

// The caption of the top bar's download pill: "Downloading", "Download stopped",
// "Download paused", "Files in use" or "Reconnecting".
std::string downloadCaption(const DownloadJobView& job);

// The job's progress as the pill and the card badge write it: "42%".
std::string progressPercentText(double progress);

// The bar's filled fraction: progress / 100 held to 0…1.
double progressFraction(double progress);

} // namespace cvn
