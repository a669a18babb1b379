#pragma once
// The one install job the launcher runs at a time: installing, updating and repairing
// a game are all a job that brings the game's folder to the build the service hands
// out. The job lives in the controller; the game page and `cvn` show it.
//
// A job is in one of these states: running (not paused), paused by the player
// (paused, not interrupted), waiting for an automatic retry (paused, interrupted, not
// fatal, nextRetryAt set), stopped by a fatal failure (paused, interrupted, fatal) until
// the player resumes it. A completed, cancelled or abandoned job is gone. A failure is
// fatal when retrying cannot mend it: a full disk, a game folder that cannot be created
// or written, a file whose check failed on three passes in a row.

#include "core/clock.h"
#include "install/download_outcome.h"
#include "install/file_checks.h"
#include "install/manifest.h"
#include "platform/job_lock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace cvn {

struct DownloadJob {
    std::string gameId;
    double percent = 0;                   // received / total * 100; 0 while total is 0
    std::int64_t speed = 0;               // bytes per second
    std::int64_t received = 0;            // bytes of the job's files on disk, 0..total
    std::int64_t total = 0;               // bytes the current run has to bring
    // Of received, the bytes copied from the folder a moved game leaves (not downloaded).
    std::int64_t copied = 0;
    std::optional<std::string> currentFile;
    std::optional<std::string> verifyingFile; // cleared when currentFile changes
    bool paused = false;
    // Started by the launcher's automatic updates; paused by them because a game
    // started (not by the player: any resume clears it). Both outlive a restart in the
    // remembered download.
    bool automatic = false;
    bool pausedForPlay = false;
    // The job runs in another process that holds the machine's job lock (`cvn install`
    // in a terminal): who it is, its retry and the speed limit it runs with. Set while
    // the job here is paused and that process runs it; received and total then follow
    // the remembered download that process keeps.
    std::optional<platform::JobLockHolder> heldElsewhere;
    bool hadWarning = false;              // a problem since the job started or last resumed
    bool interrupted = false;             // stopped by a failure
    std::optional<WallTime> nextRetryAt;
    int failures = 0;                     // consecutive failed passes
    // No automatic retry: diskFull, permission, or a file that keeps failing its check.
    bool fatal = false;
    // Why the job was interrupted (the download-failure dialog shows it when fatal).
    std::optional<std::string> failureMessage;
    std::optional<DownloadFailure> failureKind;
    // path -> failed passes in a row whose SHA-256 check of the file failed; a pass
    // that places the file, or the player resuming the job, starts it again.
    std::map<std::string, int> failedChecks;
    int errorTotal = 0;                   // problems recorded over all passes
    WallTime startedAt{};
};

// What the pre-launch check hands to the job it starts: the manifest it fetched and,
// when it checked the folder, its plan (the job then skips its own checks).
struct HandedOverCheck {
    FetchedManifest manifest;
    std::optional<PlanResult> plan;
};

} // namespace cvn
