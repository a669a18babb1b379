/*
 * Keeps the install records in memory and mirrors them to a file that another process may also
 * write. Lookups go through find and read memory alone, so they see another process's edits only
 * after a change here has read the file again. Edits are small functions handed to change, which
 * takes the lock, refreshes memory, applies the edit and saves if it reports a difference.
 */
#include "install/install_store.h"

#include "core/debug_log.h"
#include "core/files.h"
#include "install/installs_file.h"
#include "platform/file_lock.h"

namespace cvn {
namespace {

// What the file holds (nothing when it is missing); none when it cannot be read or is
// damaged, with error saying why.
std::optional<InstallRecords> readRecords(const std::filesystem::path& file, std::string* error)
{
    // With an error code, exists reports trouble without throwing. A missing file gives an empty
    // set, which callers must tell apart from none, the answer for a file that cannot be used.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return InstallRecords{};
    const auto text = readWholeFile(file, error);
    return text ? parseInstallsFile(*text, error) : std::nullopt;
}

} // namespace

InstallStore InstallStore::load(const std::optional<std::filesystem::path>& dataFolder)
{
    InstallStore store;
    if (!dataFolder)
        return store;
    // Both paths are set before the read, so a store that starts empty after a failed read can
    // still save later.
    store.m_file = *dataFolder / "installs.json";
    store.m_lockFile = *dataFolder / "installs.lock";
    std::string error;
    std::optional<InstallRecords> records = readRecords(*store.m_file, &error);
    if (!records) {
        debugOutput("installs: unreadable record, starting clean (" + error + ")");
        return store;
    }
    store.m_records = std::move(*records);
    return store;
}

// The pointer leads into m_records. Any change, even for another game, may replace the whole map,
// so do not keep it across one.
const InstallRecord* InstallStore::find(const std::string& id) const
{
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
}

std::optional<std::string> InstallStore::installedVersion(const std::string& id) const
{
    const InstallRecord* record = find(id);
    if (!record || record->version.empty())
        return std::nullopt;
    return record->version;
}

std::optional<std::string> InstallStore::folderOf(const std::string& id) const
{
    const InstallRecord* record = find(id);
    return record ? record->dir : std::nullopt;
}

std::string InstallStore::executableOf(const std::string& id) const
{
    const InstallRecord* record = find(id);
    return record ? record->executable : std::string();
}

std::int64_t InstallStore::sizeOf(const std::string& id) const
{
    const InstallRecord* record = find(id);
    return record ? record->bytes : 0;
}

std::map<std::string, std::string> InstallStore::legacyFiles(const std::string& id) const
{
    const InstallRecord* record = find(id);
    return record ? record->files : std::map<std::string, std::string>();
}

std::map<std::string, std::string> InstallStore::legacyStamps(const std::string& id) const
{
    const InstallRecord* record = find(id);
    return record ? record->stamps : std::map<std::string, std::string>();
}

void InstallStore::recordInstall(const std::string& id, const std::string& version,
                                 const std::optional<std::string>& dir, const std::string& executable,
                                 std::int64_t bytes)
{
    // The whole record is replaced, which also empties the legacy maps. Passing no dir drops a
    // folder chosen earlier.
    change([&](InstallRecords& records) {
        records[id] = InstallRecord{version, executable, dir, bytes, {}, {}};
        return true;
    });
}

void InstallStore::setLocation(const std::string& id, const std::string& dir)
{
    change([&](InstallRecords& records) {
        records[id] = InstallRecord{"", "", dir, 0, {}, {}};
        return true;
    });
}

void InstallStore::clearLegacy(const std::string& id)
{
    change([&](InstallRecords& records) {
        const auto it = records.find(id);
        // Answering false spares a file write when there is nothing to clear.
        if (it == records.end() || (it->second.files.empty() && it->second.stamps.empty()))
            return false;
        it->second.files.clear();
        it->second.stamps.clear();
        return true;
    });
}

void InstallStore::remove(const std::string& id)
{
    change([&](InstallRecords& records) { return records.erase(id) > 0; });
}

void InstallStore::change(const std::function<bool(InstallRecords&)>& edit)
{
    // Declared outside the block so that the lock lasts through the edit and the save, not just
    // the read.
    platform::FileLock held;
    if (m_file) {
        std::string error;
        held = platform::FileLock::waitFor(*m_lockFile, &error);
        if (!held.held())
            debugOutput("installs: not locked (" + error + ")");
        // Memory is replaced before the edit. If this process loaded game A and another has since
        // added B, recording C writes A, B and C.
        if (std::optional<InstallRecords> records = readRecords(*m_file, &error))
            m_records = std::move(*records);
        else
            debugOutput("installs: unreadable record, keeping this process's (" + error + ")");
    }
    if (edit(m_records))
        save();
}

bool InstallStore::save() const
{
    // A store in memory only counts as saved.
    if (!m_file)
        return true;
    const FileResult written = writeFileInPlace(*m_file, installsFileText(m_records));
    if (!written)
        debugOutput("installs: save failed (" + written.error + ")");
    return written.ok;
}

} // namespace cvn
