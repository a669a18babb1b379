#pragma once
// `cvn install --wait`: a game queued behind another process's job waits here for its
// turn (see queueTurn in install/download_queue.h). The wait reads the data folder
// once a second (the job lock, the remembered download, the queue file) and holds no
// core of its own, so that what the other process changed meanwhile (installs, the
// remembered download) is read afresh when the command goes on to run the job.

#include <filesystem>
#include <string>

namespace cvn::cli {

enum class QueueWaitEnd {
    turnCame,          // run the job now
    startedElsewhere,  // another process took the game off the queue and runs its job
    removed,           // the game left the queue without a job (removed, dropped)
};

// A remembered download of another game (paused by the player, or left by a command
// that gave up) holds the queue as a paused job does; the wait says so once.
QueueWaitEnd waitForQueuedTurn(const std::filesystem::path& dataFolder, const std::string& gameId);

} // namespace cvn::cli
