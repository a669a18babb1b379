/*
 * Maps a game folder to its record file and joins the JSON code to the file system.
 */
#include "install/client_record_file.h"

#include "core/files.h"
#include "core/paths.h"
#include "platform/hidden_folder.h"

namespace cvn {

std::filesystem::path clientRecordPath(const std::string& folder)
{
    return pathFromUtf8(folder) / ".corvane" / "install.json";
}

std::optional<ClientRecord> readClientRecord(const std::string& folder)
{
    return parseClientRecordFile(clientRecordPath(folder));
}

bool writeClientRecord(const std::string& folder, const ClientRecord& record)
{
    const std::filesystem::path path = clientRecordPath(folder);
    std::error_code ec;
    // An error in this test also leads to create_directories, which sets ec anew and so decides
    // alone. The folder is hidden only on this path, not on each save.
    if (!std::filesystem::is_directory(path.parent_path(), ec)) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec)
            return false;
        platform::hideFolder(path.parent_path()); // best effort: a visible folder still works
    }
    return writeFileAtomically(path, clientRecordText(record)).ok;
}

} // namespace cvn
