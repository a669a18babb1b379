#pragma once
// download_queue.json in the data folder: the download queue as it outlives a restart.
// The window and `cvn` share it (a command may queue a game behind the window's job),
// so a change holds download_queue.lock beside it (platform/file_lock.h) from reading
// the file again to writing it whole and atomically: two processes (or two stores in
// one process) changing the queue at the same instant each keep the other's change.
// Without a data folder the queue lives in memory only.

#include "install/download_queue.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace cvn::platform {
class FileLock;
}

namespace cvn {

class DownloadQueueStore {
public:
    DownloadQueueStore() = default;

    static DownloadQueueStore load(const std::optional<std::filesystem::path>& dataFolder);

    const DownloadQueue& queue() const { return m_queue; }

    // Takes up what the file holds now. A file that cannot be read or is damaged
    // writes "download queue: damaged, replaced (…)" to the debug output and is
    // replaced by an empty queue, so that one bad file does not come back at every
    // start.
    void reload();

    // Reads the file again, lets edit change the queue (false: it did not) and writes
    // the result, all under the lock. A damaged file counts as an empty queue and is
    // replaced. Answers whether edit changed the queue; a failed write writes
    // "download queue: save failed (…)" to the debug output (the queue stays changed
    // in memory).
    bool change(const std::function<bool(DownloadQueue&)>& edit);

    // Replaces the queue whole and writes it under the lock; answers false when the
    // write failed (with the same debug line).
    bool save(DownloadQueue queue);

private:
    platform::FileLock lock() const;
    bool write() const;

    std::optional<std::filesystem::path> m_file;
    std::optional<std::filesystem::path> m_lockFile;
    DownloadQueue m_queue;
};

// The file's place in the data folder, and its lock's.
std::filesystem::path downloadQueueFile(const std::filesystem::path& dataFolder);
std::filesystem::path downloadQueueLockFile(const std::filesystem::path& dataFolder);

} // namespace cvn
