#pragma once
// installs.json in the data folder: one InstallRecord per game id. Loaded once at
// start-up; every change is written through at once (the file is overwritten in
// place). The window and `cvn` share the file: a change reads it again first and
// writes it back under installs.lock, so neither writes its start-up copy back over a
// game the other installed, moved or removed since. A store without a file (no data
// folder) keeps its records in memory only.

#include "install/install_record.h"
#include "install/installs_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cvn {

class InstallStore {
public:
    InstallStore() = default;

    // Reads dataFolder/installs.json. A missing file gives an empty store; an
    // unreadable one writes "installs: unreadable record, starting clean (…)" to the
    // debug output, gives an empty store and is left alone until the next save.
    static InstallStore load(const std::optional<std::filesystem::path>& dataFolder);

    std::optional<std::string> installedVersion(const std::string& id) const; // none when not installed
    std::optional<std::string> folderOf(const std::string& id) const;
    std::string executableOf(const std::string& id) const;
    std::int64_t sizeOf(const std::string& id) const;
    std::map<std::string, std::string> legacyFiles(const std::string& id) const;
    std::map<std::string, std::string> legacyStamps(const std::string& id) const;
    const InstallRecord* find(const std::string& id) const;
    const InstallRecords& records() const { return m_records; }

    void recordInstall(const std::string& id, const std::string& version, const std::optional<std::string>& dir,
                       const std::string& executable, std::int64_t bytes);
    // A chosen folder before anything is installed.
    void setLocation(const std::string& id, const std::string& dir);
    // Empties the legacy maps once they have moved into the client record.
    void clearLegacy(const std::string& id);
    void remove(const std::string& id);

    // Writes the whole store; a failure writes "installs: save failed (…)" to the
    // debug output and answers false (memory is kept, the next save tries again).
    bool save() const;

private:
    // Re-reads the file under its lock (keeping memory when it is unreadable), applies
    // edit and saves when edit answers that it changed something.
    void change(const std::function<bool(InstallRecords&)>& edit);

    std::optional<std::filesystem::path> m_file;
    std::optional<std::filesystem::path> m_lockFile;
    InstallRecords m_records;
};

} // namespace cvn
