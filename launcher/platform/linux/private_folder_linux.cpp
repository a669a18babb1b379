/*
 * Makes a folder that only the current user can enter, or takes over an existing one once its
 * type, owner and mode fit.
 */
#include "platform/private_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::platform {

FolderResult makePrivateFolder(const std::filesystem::path& path)
{
    FolderResult result;
    std::error_code ec;
    // An error here is not checked, because mkdir then fails and reports the reason.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        result.error = std::strerror(errno);
        return result;
    }
    struct stat info {};
    // lstat looks at the entry itself, so a link to a folder is refused.
    if (::lstat(path.c_str(), &info) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        result.error = "the folder belongs to someone else";
        return result;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace cvn::platform
