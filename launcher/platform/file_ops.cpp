#include "platform/file_ops.h"

namespace cvn::platform {

void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        WritableFile file(temporary);
        file.resize(0);
        file.writeAt(0, bytes);
        file.syncData();
        file.close();
    }
    renameFile(temporary, path);
    syncFolder(path.parent_path());
}

} // namespace cvn::platform
