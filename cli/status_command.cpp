/*
 * Reports the session, the installed games, the remembered download and the queue on stdout. The
 * session restore is waited for first; the rest is read from the controller's stores, apart from
 * the job lock, which is tried to learn whether another process runs the remembered download.
 */
#include "cli/commands.h"

#include "cli/job_text.h"
#include "cli/command_line_options.h"

#include "app/install_jobs.h"
#include "app/launcher_core.h"
#include "app/session_manager.h"
#include "platform/job_lock.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <string>

namespace cvn::cli {
namespace {

// What the remembered download is doing: another process running it (named), paused
// by the player, or stopped by a failure and waiting for the next run.
std::string downloadState(const LauncherCore& core, const ResumeRecord& download)
{
    // The lock is asked before the record, because a running job's holder tells more than the
    // record's paused flag. Without a data folder there is no lock file to try, and the record
    // alone decides.
    if (core.dataFolder()) {
        const platform::JobLockAttempt attempt = platform::JobLock::acquire(jobLockFile(*core.dataFolder()));
        if (attempt.holder)
            return ", " + heldJobText(*attempt.holder, std::chrono::system_clock::now());
    }
    return download.paused ? ", paused" : ", interrupted (cvn install " + download.id + " resumes it)";
}

} // namespace

int statusCommand(const std::vector<std::string>& args)
{
    if (!args.empty()) {
        std::fprintf(stderr, "usage: cvn status\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    core.session().startStoredTokenRead();
    // Blocks until the restore has finished, so that signedIn below shows its outcome.
    QCoro::waitFor(core.session().restoreSession());
    const LauncherController& c = core.controller();

    if (c.user.signedIn)
        std::printf("Signed in as %s\n", c.user.displayName.c_str());
    else
        std::printf("Not signed in.\n");

    // The heading waits for the first record with a version. A store holding nothing but chosen
    // folders is not empty, yet must end in "No games installed."
    bool anyInstalled = false;
    for (const auto& [gameId, record] : c.installStore.records()) {
        if (record.version.empty())
            continue; // a chosen folder, nothing installed yet
        if (!anyInstalled)
            std::printf("Installed games:\n");
        anyInstalled = true;
        std::printf("  %s %s in %s\n", gameId.c_str(), record.version.c_str(),
                    record.dir ? record.dir->c_str() : "the default folder");
    }
    if (!anyInstalled)
        std::printf("No games installed.\n");

    if (const auto& download = c.rememberedDownload.remembered())
        std::printf("Remembered download: %s, %lld of %lld bytes%s\n", download->id.c_str(),
                    static_cast<long long>(download->received), static_cast<long long>(download->total),
                    downloadState(core, *download).c_str());
    else
        std::printf("No remembered download.\n");

    const DownloadQueue& queue = c.downloadQueue.queue();
    if (queue.empty())
        std::printf("No downloads queued.\n");
    else
        std::printf("Download queue:\n");
    // Places are shown from 1: index 0 prints as "1.". An entry whose trustRecord is false is
    // marked as a repair.
    for (std::size_t i = 0; i < queue.size(); ++i)
        std::printf("  %zu. %s%s\n", i + 1, queue[i].gameId.c_str(), queue[i].trustRecord ? "" : " (repair)");
    return 0;
}

} // namespace cvn::cli
