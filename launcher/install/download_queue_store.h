#pragma once
// download_queue.json in the data folder: the download queue as it outlives a restart.
// The window and `cvn` share it (a command may queue a game behind the window's job),
// so whoever changes the queue reads the file again first and writes it whole and
// atomically. Without a data folder the queue lives in memory only.

#include "install/download_queue.h"

#include <filesystem>
#include <optional>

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

    // Replaces the queue and writes it; a failure writes "download queue: save failed
    // (…)" to the debug output and answers false (the queue stays changed in memory).
    bool save(DownloadQueue queue);

private:
    std::optional<std::filesystem::path> m_file;
    DownloadQueue m_queue;
};

// The file's place in the data folder.
std::filesystem::path downloadQueueFile(const std::filesystem::path& dataFolder);

} // namespace cvn
