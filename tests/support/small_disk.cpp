/*
 * Mounts a size-limited tmpfs over a folder and, if that worked, detaches it on destruction, even
 * while files in it are open.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

namespace cvn::test {

SmallDisk::SmallDisk(const std::filesystem::path& folder, const std::string& size) : m_folder(folder)
{
    const std::string options = "size=" + size;
    m_mounted = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

} // namespace cvn::test
