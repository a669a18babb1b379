/*
 * Keeps games waiting for their turn to download and hands them one by one to the install jobs.
 * The controller reaches this code through the services that install fills in, so that call comes
 * before any use of them. Edits go through change, which notifies the controller. startNext is the
 * one way from waiting to running: it prunes the queue, checks that a job may start, takes the
 * first entry out and starts it. While another process holds the job lock, a timer calls startNext
 * again.
 */
#include "app/queued_downloads.h"

#include "app/install_jobs.h"

#include <utility>
#include <vector>

namespace cvn {

std::string queuedMessage(const std::string& title, int place)
{
    return title + " is number " + std::to_string(place) +
           " in the download queue. It starts when the downloads before it have finished.";
}

std::string queueDropMessage(const std::string& title, QueueDrop why)
{
    switch (why) {
    case QueueDrop::leftCatalogue:
        return title + " is no longer in the catalogue.";
    case QueueDrop::banned:
        return "You're banned from " + title + ".";
    case QueueDrop::uninstalled:
        return title + " was uninstalled.";
    }
    return title;
}

QueuedDownloads::QueuedDownloads(LauncherController& controller, InstallJobs& jobs, bool startsQueued,
                                 Millis lockPollInterval)
    : m_controller(controller), m_jobs(jobs), m_startsQueued(startsQueued), m_lockPollInterval(lockPollInterval)
{
}

void QueuedDownloads::install()
{
    // The lambdas capture this object, so it must still exist whenever the controller calls one of
    // these services.
    ControllerServices& s = m_controller.services;
    s.queueDownload = [this](const std::string& gameId, std::optional<std::string> folder, bool trustRecord) {
        enqueue(gameId, std::move(folder), trustRecord);
    };
    s.removeQueuedDownload = [this](const std::string& gameId) { remove(gameId); };
    s.moveQueuedDownloadToFront = [this](const std::string& gameId) { moveToFront(gameId); };
    s.startNextQueuedDownload = [this] { startNext(); };
    s.pruneDownloadQueue = [this] { prune(); };
    s.dropQueuedDownload = [this](const std::string& gameId) { dropUninstalled(gameId); };
}

void QueuedDownloads::change(const std::function<bool(DownloadQueue&)>& edit)
{
    // An edit that answers false, such as removing a game that was not waiting, need not cause a
    // notification.
    if (m_controller.downloadQueue.change(edit))
        m_controller.notify();
}

void QueuedDownloads::enqueue(const std::string& gameId, std::optional<std::string> folder, bool trustRecord)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        return;
    int place = 0;
    change([&](DownloadQueue& queue) {
        place = enqueueDownload(queue, QueuedDownload{gameId, std::move(folder), trustRecord});
        // Answers true even for a game already waiting, because its folder and trustRecord may be
        // new.
        return true;
    });
    m_controller.toastInfo(kQueuedTitle, queuedMessage(game->title, place));
    // Queued behind another process's job: start watching for its end.
    if (!m_controller.currentJob)
        startNext();
}

void QueuedDownloads::remove(const std::string& gameId)
{
    change([&](DownloadQueue& queue) { return removeQueuedDownload(queue, gameId); });
}

void QueuedDownloads::moveToFront(const std::string& gameId)
{
    change([&](DownloadQueue& queue) { return moveQueuedDownloadToFront(queue, gameId); });
}

void QueuedDownloads::drop(const std::string& gameId, QueueDrop why)
{
    bool dropped = false;
    // The assignment inside the return keeps the edit's answer, so a game that was not waiting
    // gets no toast.
    change([&](DownloadQueue& queue) { return dropped = removeQueuedDownload(queue, gameId); });
    if (!dropped)
        return;
    const GameRecord* game = m_controller.findGame(gameId);
    // A game that left the catalogue has no record, so its id stands in for the title.
    m_controller.toastInfo(kQueueDropTitle, queueDropMessage(game ? game->title : gameId, why));
}

void QueuedDownloads::prune()
{
    DownloadQueueStore& store = m_controller.downloadQueue;
    store.reload();
    // An empty game list counts as a catalogue not loaded yet, which must not look like every game
    // having left it.
    const bool catalogueLoaded = !m_controller.games.empty();
    // Collected first, because drop edits the queue that the loop is walking through.
    std::vector<std::pair<std::string, QueueDrop>> drops;
    for (const QueuedDownload& entry : store.queue())
        if (const auto why = queuedDownloadDrop(m_controller.findGame(entry.gameId), catalogueLoaded))
            drops.emplace_back(entry.gameId, *why);
    for (const auto& [gameId, why] : drops)
        drop(gameId, why);
}

void QueuedDownloads::dropUninstalled(const std::string& gameId)
{
    drop(gameId, QueueDrop::uninstalled);
}

void QueuedDownloads::startNext()
{
    LauncherController& c = m_controller;
    prune();
    const DownloadQueue& queue = c.downloadQueue.queue();
    if (!m_startsQueued || c.currentJob || !c.accessToken || queue.empty()) {
        keepPollingWhileHeldElsewhere(false);
        return;
    }
    if (m_jobs.lockHeldElsewhere()) {
        keepPollingWhileHeldElsewhere(true);
        return;
    }
    keepPollingWhileHeldElsewhere(false);
    // A copy, since remove erases the entry; it is taken out before the job starts so that the
    // game never waits and runs at once.
    const QueuedDownload next = queue.front();
    remove(next.gameId);
    m_jobs.startJob(next.gameId, next.folder, next.trustRecord);
}

void QueuedDownloads::keepPollingWhileHeldElsewhere(bool held)
{
    if (!held) {
        m_lockPoll.cancel();
        return;
    }
    // Each tick comes back here through startNext; a running timer is left alone instead of being
    // replaced.
    if (m_lockPoll.active())
        return;
    m_lockPoll = clock().periodic(m_lockPollInterval, [this] { startNext(); });
}

} // namespace cvn
