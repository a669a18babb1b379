/*
 * Answers a game folder's client record from the first source that has one: the map in memory, the
 * file in the folder, then the legacy hashes of installs.json. What is found goes into the map, so
 * later calls for that folder stop there. A folder without a record is not remembered, so its file
 * is looked for again on the next call.
 */
#include "install/client_record_cache.h"

#include "core/paths.h"
#include "install/client_record_file.h"
#include "install/game_folder.h"

#include <chrono>

namespace cvn {

ClientRecord* ClientRecordCache::find(const std::string& folder)
{
    const auto it = m_records.find(asciiLower(folder));
    return it == m_records.end() ? nullptr : &it->second;
}

// std::map does not move its entries, so a reference or pointer handed out earlier survives the
// adding of other folders. A second put for the same folder overwrites the object it points to;
// erase ends it.
ClientRecord& ClientRecordCache::put(const std::string& folder, ClientRecord record)
{
    return m_records[asciiLower(folder)] = std::move(record);
}

void ClientRecordCache::erase(const std::string& folder)
{
    m_records.erase(asciiLower(folder));
}

std::optional<std::string> legacyFileStamp(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    const auto size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    const auto modified = fs::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    // The epoch of file_clock differs between platforms, so the time is first converted to the
    // system clock. A file of 10 bytes modified 1.5 s after the start of 1970 gives "10:1500000".
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::file_clock::to_sys(modified).time_since_epoch())
                            .count();
    return std::to_string(size) + ":" + std::to_string(micros);
}

namespace {

ClientRecord recordFromLegacy(const std::string& version, const std::map<std::string, std::string>& files,
                              const std::map<std::string, std::string>& stamps, const std::string& folder,
                              const FileStampFunction& fileStamp)
{
    ClientRecord record{version, "", std::nullopt, {}};
    for (const auto& [path, sha256] : files) {
        ClientFileEntry entry{sha256, std::nullopt, std::nullopt};
        const auto legacy = stamps.find(path);
        if (legacy != stamps.end()) {
            const auto fullPath = pathFromUtf8(joinNative(folder, toNativeSeparators(path)));
            // A file that is missing or unreadable has no stamp, and none never equals a text, so
            // its entry keeps the hash but gets no stamp.
            if (legacyFileStamp(fullPath) == legacy->second && fileStamp)
                entry.stamp = fileStamp(fullPath);
        }
        record.files.emplace(path, std::move(entry));
    }
    return record;
}

} // namespace

ClientRecord* clientRecordFor(ClientRecordCache& cache, const GameRecord& game, const std::string& folder,
                              ClientRecordSources& sources)
{
    if (ClientRecord* cached = cache.find(folder))
        return cached;
    const auto installed = sources.installs.installedVersion(game.id);
    // Legacy data is kept per game, not per folder, so it may only speak for the folder that the
    // install store gives for this game.
    const bool describedByInstalls =
        installed && asciiLower(gameFolder(game, sources.installs, sources.installRoot)) == asciiLower(folder);

    std::optional<ClientRecord> record = readClientRecord(folder);
    if (!record && describedByInstalls) {
        const auto legacyFiles = sources.installs.legacyFiles(game.id);
        if (!legacyFiles.empty()) {
            record = recordFromLegacy(*installed, legacyFiles, sources.installs.legacyStamps(game.id), folder,
                                      sources.fileStamp);
            // The legacy maps are emptied only after the write succeeded; otherwise the hashes
            // would exist in memory alone and be lost at exit.
            if (writeClientRecord(folder, *record))
                sources.installs.clearLegacy(game.id);
            else
                sources.errorLog.append("client record: could not write " +
                                        joinNative(joinNative(folder, ".corvane"), "install.json") +
                                        " (moving the record out of installs.json); using it from memory");
        }
    } else if (record && describedByInstalls) {
        sources.installs.clearLegacy(game.id);
    }
    if (!record)
        return nullptr;
    return &cache.put(folder, std::move(*record));
}

} // namespace cvn
