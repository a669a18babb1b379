#pragma once
// download_resume.json in the data folder: the remembered download. Without a data
// folder the store lives in memory only. When and how often the running job saves
// itself is the install driver's business; this is only the file.

#include "install/resume_record.h"

#include <filesystem>
#include <optional>

namespace cvn {

class ResumeStore {
public:
    ResumeStore() = default;

    // Reads the file when it exists. An unreadable file or bad JSON writes
    // "download resume: unreadable, ignored (…)" to the debug output; a document that
    // is not a usable record is ignored silently. Either way nothing is remembered.
    static ResumeStore load(const std::optional<std::filesystem::path>& dataFolder);

    const std::optional<ResumeRecord>& remembered() const { return m_remembered; }

    // Remembers record and writes it atomically; a failure writes
    // "download resume: save failed (…)" to the debug output and answers false.
    bool save(const ResumeRecord& record);

    // Forgets the download and deletes the file, ignoring every error.
    void forget();

private:
    std::optional<std::filesystem::path> m_file;
    std::optional<ResumeRecord> m_remembered;
};

} // namespace cvn
