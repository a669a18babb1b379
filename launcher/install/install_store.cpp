/*
 * Keeps the install records in a map and writes the whole map to the file after a change. Reading
 * goes through find, and the accessors turn an unknown id into none, zero or an empty value.
 * Loading doesn't fail: whatever goes wrong gives an empty store that can still be used and saved.
 */
#include "install/install_store.h"

#include "core/debug_log.h"
#include "core/files.h"
#include "install/installs_file.h"

namespace cvn {

InstallStore InstallStore::load(const std::optional<std::filesystem::path>& dataFolder)
{
    InstallStore store;
    if (!dataFolder)
        return store;
    // Set before the file is known to exist or to be readable, so that later saves have a target
    // even when loading returns early.
    store.m_file = *dataFolder / "installs.json";
    std::error_code ec;
    // With the error code the check doesn't throw; a check that fails counts as a missing file.
    if (!std::filesystem::exists(*store.m_file, ec))
        return store;
    std::string error;
    const auto text = readWholeFile(*store.m_file, &error);
    // Reading and parsing share one error text, filled by whichever of them fails.
    auto records = text ? parseInstallsFile(*text, &error) : std::nullopt;
    if (!records) {
        debugOutput("installs: unreadable record, starting clean (" + error + ")");
        return store;
    }
    store.m_records = std::move(*records);
    return store;
}

// The pointer leads into the map: it stays valid while other ids come and go, but not after this
// id is removed.
const InstallRecord* InstallStore::find(const std::string& id) const
{
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
}

std::optional<std::string> InstallStore::installedVersion(const std::string& id) const
{
    const InstallRecord* record = find(id);
    // An empty version marks a record that only holds a chosen folder, so it doesn't count as
    // installed.
    if (!record || record->version.empty())
        return std::nullopt;
    return record->version;
}

std::optional<std::string> InstallStore::folderOf(const std::string& id) const
{
    const InstallRecord* record = find(id);
    // None means either no record or a record without a chosen folder; gameFolder uses the default
    // folder for both.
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
    // Replaces the whole record: the legacy maps end up empty, and passing none as dir drops a
    // folder chosen earlier.
    m_records[id] = InstallRecord{version, executable, dir, bytes, {}, {}};
    save();
}

void InstallStore::setLocation(const std::string& id, const std::string& dir)
{
    // Version, executable and size are reset too, so installedVersion answers none from here on.
    m_records[id] = InstallRecord{"", "", dir, 0, {}, {}};
    save();
}

void InstallStore::clearLegacy(const std::string& id)
{
    const auto it = m_records.find(id);
    // Skips the write when there is nothing to empty.
    if (it == m_records.end() || (it->second.files.empty() && it->second.stamps.empty()))
        return;
    it->second.files.clear();
    it->second.stamps.clear();
    save();
}

void InstallStore::remove(const std::string& id)
{
    m_records.erase(id);
    save();
}

bool InstallStore::save() const
{
    // Without a file, memory is all there is to keep, so this counts as success.
    if (!m_file)
        return true;
    const FileResult written = writeFileInPlace(*m_file, installsFileText(m_records));
    if (!written)
        debugOutput("installs: save failed (" + written.error + ")");
    return written.ok;
}

} // namespace cvn
