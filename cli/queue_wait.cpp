/*
 * Polls the data folder until the game leaves the queue or gets its turn. A pass reads the lock,
 * the remembered download and the queue anew, and only the start of the free spell and whether the
 * notice is out carry over to the next one.
 */
#include "cli/queue_wait.h"

#include "app/install_jobs.h"
#include "core/clock.h"
#include "install/download_queue_store.h"
#include "install/resume_store.h"
#include "platform/job_lock.h"

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <optional>

namespace cvn::cli {
namespace {

constexpr Millis kLookEvery{1000};

QCoro::Task<void> pauseFor(Millis delay)
{
    co_await sleepFor(delay);
}

} // namespace

QueueWaitEnd waitForQueuedTurn(const std::filesystem::path& dataFolder, const std::string& gameId)
{
    std::optional<MonoTime> freeSince;
    bool saidHeld = false;
    for (;;) {
        // The attempt is a temporary that ends with this statement, so the loop carries no lock
        // into its pause.
        const bool held = platform::JobLock::acquire(jobLockFile(dataFolder)).holder.has_value();
        const std::optional<ResumeRecord> remembered = ResumeStore::load(dataFolder).remembered();
        const std::optional<int> place = queuedPlace(DownloadQueueStore::load(dataFolder).queue(), gameId);
        if (!place)
            return remembered && remembered->id == gameId ? QueueWaitEnd::startedElsewhere : QueueWaitEnd::removed;
        // A remembered download of this same game does not count as a hold.
        const bool heldByPausedJob = !held && remembered && remembered->id != gameId;
        if (heldByPausedJob && !saidHeld) {
            std::printf("The download of %s is paused; resume it or drop it (cvn cancel) to let %s start.\n",
                        remembered->id.c_str(), gameId.c_str());
            std::fflush(stdout);
        }
        // Follows the hold, so a hold that ends and comes back is announced again.
        saidHeld = heldByPausedJob;
        const bool jobFree = !held && !heldByPausedJob;
        const MonoTime now = clock().monotonicNow();
        // A busy look restarts the count: free at 0 s and 1 s, held at 2 s, free at 3 s gives 0,
        // 1000, 0 and 0 ms.
        if (!jobFree)
            freeSince.reset();
        else if (!freeSince)
            freeSince = now;
        const Millis freeFor = freeSince ? std::chrono::duration_cast<Millis>(now - *freeSince) : Millis(0);
        if (queueTurn(place, jobFree, freeFor) == QueueTurn::start)
            return QueueWaitEnd::turnCame;
        QCoro::waitFor(pauseFor(kLookEvery));
    }
}

} // namespace cvn::cli
