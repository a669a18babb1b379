/*
 * Creates a folder and its missing parents; an existing folder succeeds, and failures come back as
 * text.
 */
#include "platform/private_folder.h"

namespace cvn::platform {

FolderResult makePrivateFolder(const std::filesystem::path& path)
{
    FolderResult result;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace cvn::platform
