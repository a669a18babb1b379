#include "platform/file_ops.h"

#include <system_error>

namespace cvn::platform {

void createFolders(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw FileSystemError(ec.value(), ec.message(), "cannot create the folder", true);
}

void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        WritableFile file(temporary);
        // Opening does not truncate, so a longer leftover temporary file would otherwise keep its
        // tail.
        file.resize(0);
        file.writeAt(0, bytes);
        // The data must reach the disk before the rename makes it visible under path.
        file.syncData();
        file.close();
    }
    renameFile(temporary, path);
    syncFolder(path.parent_path());
}

} // namespace cvn::platform
