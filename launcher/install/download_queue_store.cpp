#include "install/download_queue_store.h"

#include "core/debug_log.h"
#include "core/files.h"

namespace cvn {

std::filesystem::path downloadQueueFile(const std::filesystem::path& dataFolder)
{
    return dataFolder / "download_queue.json";
}

DownloadQueueStore DownloadQueueStore::load(const std::optional<std::filesystem::path>& dataFolder)
{
    DownloadQueueStore store;
    if (dataFolder) {
        store.m_file = downloadQueueFile(*dataFolder);
        store.reload();
    }
    return store;
}

void DownloadQueueStore::reload()
{
    if (!m_file)
        return;
    std::error_code ec;
    if (!std::filesystem::exists(*m_file, ec)) {
        m_queue.clear();
        return;
    }
    std::string error;
    const auto text = readWholeFile(*m_file, &error);
    const auto document = text ? parseJson(*text, &error) : std::nullopt;
    std::optional<DownloadQueue> queue = document ? downloadQueueFromJson(*document, &error) : std::nullopt;
    if (queue) {
        m_queue = std::move(*queue);
        return;
    }
    debugOutput("download queue: damaged, replaced (" + error + ")");
    save({});
}

bool DownloadQueueStore::save(DownloadQueue queue)
{
    m_queue = std::move(queue);
    if (!m_file)
        return true;
    const FileResult written = writeFileAtomically(*m_file, downloadQueueText(m_queue));
    if (!written)
        debugOutput("download queue: save failed (" + written.error + ")");
    return written.ok;
}

} // namespace cvn
