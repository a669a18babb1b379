/*
 * Classifies, lists and deletes entries without following a link in the last part of the path.
 * Listing and deleting report failure by throwing FileSystemError through fail, while entryKind
 * gives a value for each outcome.
 */
#include "platform/folder_entries.h"

#include "platform/file_ops.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

// The default argument reads errno at each call, so a caller that cleans up first saves the code
// and passes it.
[[noreturn]] void fail(const std::string& action, int code = errno)
{
    throw FileSystemError(code, std::strerror(code), action);
}

} // namespace

EntryKind entryKind(const std::filesystem::path& path)
{
    struct stat info {};
    // Any lstat failure counts as missing, a parent folder without search permission included.
    if (::lstat(path.c_str(), &info) != 0)
        return EntryKind::missing;
    if (S_ISLNK(info.st_mode))
        return EntryKind::link;
    if (S_ISDIR(info.st_mode))
        return EntryKind::folder;
    if (S_ISREG(info.st_mode))
        return EntryKind::file;
    return EntryKind::other;
}

std::vector<std::string> folderEntryNames(const std::filesystem::path& folder)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        fail("cannot list the folder");
    // On success the stream owns the descriptor and closedir closes it.
    DIR* listing = ::fdopendir(handle);
    if (!listing) {
        const int code = errno;
        ::close(handle);
        fail("cannot list the folder", code);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int code = errno;
    ::closedir(listing);
    if (code != 0)
        fail("cannot list the folder", code);
    return names;
}

void removeEmptyFolder(const std::filesystem::path& folder)
{
    if (::rmdir(folder.c_str()) != 0)
        fail("cannot delete the folder");
}

void removeLink(const std::filesystem::path& link)
{
    if (::unlink(link.c_str()) != 0)
        fail("cannot delete the link");
}

} // namespace cvn::platform
