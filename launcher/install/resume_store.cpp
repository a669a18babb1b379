/*
 * Mirrors one remembered download between memory and a file. Memory is updated first, so it stays
 * right for this run even when the disk fails.
 */
#include "install/resume_store.h"

#include "core/debug_log.h"
#include "core/files.h"

namespace cvn {

ResumeStore ResumeStore::load(const std::optional<std::filesystem::path>& dataFolder)
{
    ResumeStore store;
    if (!dataFolder)
        return store;
    // Set before the file is looked for, so a later save has a target even when there was nothing
    // to load.
    store.m_file = *dataFolder / "download_resume.json";
    std::error_code ec;
    if (!std::filesystem::exists(*store.m_file, ec))
        return store;
    std::string error;
    const auto text = readWholeFile(*store.m_file, &error);
    // Reading and parsing share error, so the message below fits whichever step failed.
    const auto document = text ? parseJson(*text, &error) : std::nullopt;
    if (!document) {
        debugOutput("download resume: unreadable, ignored (" + error + ")");
        return store;
    }
    store.m_remembered = resumeRecordFromJson(*document);
    return store;
}

bool ResumeStore::save(const ResumeRecord& record)
{
    m_remembered = record;
    // Without a data folder, remembering in memory counts as success.
    if (!m_file)
        return true;
    const FileResult written = writeFileAtomically(*m_file, resumeRecordText(record));
    if (!written)
        debugOutput("download resume: save failed (" + written.error + ")");
    return written.ok;
}

void ResumeStore::forget()
{
    m_remembered.reset();
    if (m_file) {
        std::error_code ignored;
        std::filesystem::remove(*m_file, ignored);
    }
}

} // namespace cvn
