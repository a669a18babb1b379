#pragma once
// The controller's memory of client records, one per game folder (compared
// lower-cased), and the look-up that moves legacy per-file hashes out of
// installs.json into the folder's own record the first time a folder is touched.

#include "catalogue/game_record.h"
#include "install/client_record.h"
#include "install/download_error_log.h"
#include "install/install_store.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cvn {

class ClientRecordCache {
public:
    ClientRecord* find(const std::string& folder);
    // Stores (or replaces) the folder's record and answers the cached copy.
    ClientRecord& put(const std::string& folder, ClientRecord record);
    // Forgets the folder (after an uninstall).
    void erase(const std::string& folder);

private:
    std::map<std::string, ClientRecord> m_records; // lower-cased folder -> record
};

// The file stamp of a full path (size and times), or none when it cannot be taken.
using FileStampFunction = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// What the look-up needs besides the cache. All references outlive the call.
struct ClientRecordSources {
    InstallStore& installs;
    std::string installRoot;          // the installDir setting
    const DownloadErrorLog& errorLog;
    FileStampFunction fileStamp;
};

// The stamp older launchers kept: the size in bytes, ":", the modification time in
// whole microseconds since 1970. None when path is not a regular file.
std::optional<std::string> legacyFileStamp(const std::filesystem::path& path);

// The folder's record, from the cache, else from disk, else (when installs.json
// describes this folder and still holds legacy hashes) built from those hashes and
// written to the folder. A legacy entry keeps its stamp only when the file's size
// and modification time are still exactly the legacy stamp; it then gets the file's
// current stamp. Once the folder has a record on disk the legacy maps are emptied.
// A record that cannot be written is used from memory and the failure logged.
// Answers the cached record (the caller may change it in place), or nullptr.
ClientRecord* clientRecordFor(ClientRecordCache& cache, const GameRecord& game, const std::string& folder,
                              ClientRecordSources& sources);

} // namespace cvn
