#pragma once
// The download queue's life in the launcher. While a job exists, Install, Update or
// Repair of another game gives that game a place in the queue (the controller's
// downloadQueue, kept in download_queue.json) instead of doing nothing; when the job
// completes, is cancelled or is abandoned, the first waiting game starts. The player
// may take a game out or move it to the front. A waiting game that leaves the
// catalogue, is banned or is uninstalled meanwhile leaves the queue with a toast.
//
// The window and `cvn` share the file: every change reads it again first and writes it
// back under the queue's lock, so a game that a command queued behind the window's job
// starts after it and no change made at the same instant is lost. While another process
// holds the machine's job and games wait, the launcher looks every 5 s whether the job
// has ended and then starts the first of them. The command line never starts a queued
// game on its own (`startsQueued` false): it runs only the job it was asked for.

#include "app/launcher_controller.h"
#include "core/clock.h"
#include "install/download_queue.h"

#include <optional>
#include <string>

namespace cvn {

class InstallJobs;

class QueuedDownloads {
public:
    QueuedDownloads(LauncherController& controller, InstallJobs& jobs, bool startsQueued,
                    Millis lockPollInterval = Millis(5000));

    // Fills the controller's queue services.
    void install();

    // Gives the game a place (or keeps the one it has, with these options) and says
    // which: the "Queued" toast.
    void enqueue(const std::string& gameId, std::optional<std::string> folder, bool trustRecord);
    void remove(const std::string& gameId);
    void moveToFront(const std::string& gameId);
    // Drops waiting games that can no longer start, then, when no job exists, this
    // process may start one and a session exists, starts the first waiting game.
    void startNext();
    // Drops waiting games that left the catalogue or are banned, a toast for each.
    void prune();
    // The game was uninstalled: it no longer waits (with a toast when it did).
    void dropUninstalled(const std::string& gameId);

private:
    // Changes the queue as it is on disk now (under its lock), saves it and notifies.
    void change(const std::function<bool(DownloadQueue&)>& edit);
    void drop(const std::string& gameId, QueueDrop why);
    void keepPollingWhileHeldElsewhere(bool held);

    LauncherController& m_controller;
    InstallJobs& m_jobs;
    bool m_startsQueued;
    Millis m_lockPollInterval;
    TimerHandle m_lockPoll;
};

// The queue's information toasts: kQueuedTitle with the game's place, and
// kQueueDropTitle with the reason the game left the queue.
inline constexpr const char* kQueuedTitle = "Queued";
inline constexpr const char* kQueueDropTitle = "Removed from the download queue";
std::string queuedMessage(const std::string& title, int place);
std::string queueDropMessage(const std::string& title, QueueDrop why);

} // namespace cvn
