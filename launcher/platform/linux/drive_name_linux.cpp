/*
 * Names the drive of a folder by its mount point, found by climbing until the device number
 * changes; folders not yet created are handled through their nearest existing parent.
 */
#include "platform/drive_name.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace cvn::platform {
namespace {

bool deviceOf(const std::filesystem::path& path, dev_t& device)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

} // namespace

std::string driveName(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec).lexically_normal();
    if (ec)
        return folder;
    dev_t device{};
    while (!deviceOf(path, device)) {
        if (path == path.root_path())
            return path.string();
        path = path.parent_path();
    }
    // With a disk mounted at /mnt/disk, /mnt/disk/games climbs to /mnt/disk and stops, because
    // /mnt lies on another device.
    while (path != path.root_path()) {
        dev_t parentDevice{};
        if (!deviceOf(path.parent_path(), parentDevice) || parentDevice != device)
            break;
        path = path.parent_path();
    }
    if (path != path.root_path() && !path.has_filename())
        path = path.parent_path();
    return path.string();
}

} // namespace cvn::platform
