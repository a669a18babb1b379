/*
 * Keeps a queue in memory and mirrors it to a file that other processes may change too. A reload
 * first reads without the lock and falls back on change() only when that read fails. change()
 * takes the lock, reads the file afresh, applies the edit and writes, while save() overwrites
 * without reading.
 */
#include "install/download_queue_store.h"

#include "core/debug_log.h"
#include "core/files.h"
#include "platform/file_lock.h"

namespace cvn {
namespace {

// What the file holds (an empty queue when there is none); none when it cannot be
// read or is damaged, with error saying why.
std::optional<DownloadQueue> readQueue(const std::filesystem::path& file, std::string* error)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return DownloadQueue{};
    const auto text = readWholeFile(file, error);
    // Each step runs only when the one before gave a value, so error keeps the reason of the step
    // that failed.
    const auto document = text ? parseJson(*text, error) : std::nullopt;
    return document ? downloadQueueFromJson(*document, error) : std::nullopt;
}

} // namespace

std::filesystem::path downloadQueueFile(const std::filesystem::path& dataFolder)
{
    return dataFolder / "download_queue.json";
}

std::filesystem::path downloadQueueLockFile(const std::filesystem::path& dataFolder)
{
    return dataFolder / "download_queue.lock";
}

DownloadQueueStore DownloadQueueStore::load(const std::optional<std::filesystem::path>& dataFolder)
{
    DownloadQueueStore store;
    if (dataFolder) {
        // Both paths must be set before reload(), which returns at once without m_file and may
        // need the lock.
        store.m_file = downloadQueueFile(*dataFolder);
        store.m_lockFile = downloadQueueLockFile(*dataFolder);
        store.reload();
    }
    return store;
}

void DownloadQueueStore::reload()
{
    if (!m_file)
        return;
    std::string error;
    if (std::optional<DownloadQueue> queue = readQueue(*m_file, &error)) {
        m_queue = std::move(*queue);
        return;
    }
    // Replaced under the lock, after a second look: another process may be writing a
    // good queue at this instant.
    change([](DownloadQueue&) { return false; });
}

bool DownloadQueueStore::change(const std::function<bool(DownloadQueue&)>& edit)
{
    // Held until the function returns, so edit runs under it too; an edit that called change() or
    // save() would ask for the same lock again.
    const platform::FileLock held = lock();
    bool damaged = false;
    if (m_file) {
        std::string error;
        if (std::optional<DownloadQueue> queue = readQueue(*m_file, &error)) {
            m_queue = std::move(*queue);
        } else {
            debugOutput("download queue: damaged, replaced (" + error + ")");
            m_queue.clear();
            damaged = true;
        }
    }
    // The edit gets a copy, so what it altered before answering false or throwing does not reach
    // m_queue.
    DownloadQueue queue = m_queue;
    const bool edited = edit(queue);
    if (edited)
        m_queue = std::move(queue);
    // A damaged file is rewritten even when edit answers false; reload() relies on this to replace
    // it with an empty queue.
    if (edited || damaged)
        write();
    return edited;
}

bool DownloadQueueStore::save(DownloadQueue queue)
{
    const platform::FileLock held = lock();
    m_queue = std::move(queue);
    return write();
}

platform::FileLock DownloadQueueStore::lock() const
{
    if (!m_lockFile)
        return {};
    std::string error;
    platform::FileLock held = platform::FileLock::waitFor(*m_lockFile, &error);
    if (!held.held())
        debugOutput("download queue: not locked (" + error + ")");
    return held;
}

bool DownloadQueueStore::write() const
{
    // With no file there is nothing that can fail, so save() answers true for a queue in memory.
    if (!m_file)
        return true;
    const FileResult written = writeFileAtomically(*m_file, downloadQueueText(m_queue));
    if (!written)
        debugOutput("download queue: save failed (" + written.error + ")");
    return written.ok;
}

} // namespace cvn
