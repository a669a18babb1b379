/*
 * Answers how much room a folder has even before it exists, by asking the file system of its
 * nearest existing parent.
 */
#include "platform/disk_space.h"

#include <filesystem>
#include <system_error>

#include <sys/statvfs.h>

namespace cvn::platform {

std::optional<std::uint64_t> freeBytes(const std::string& folder)
{
    if (folder.empty())
        return std::nullopt;
    std::error_code error;
    // Made absolute so that the climb below ends at the root.
    std::filesystem::path probe = std::filesystem::absolute(std::filesystem::path(folder), error).lexically_normal();
    if (error)
        return std::nullopt;
    // With only /games present, /games/new/data is measured at /games.
    while (!std::filesystem::is_directory(probe, error)) {
        if (!probe.has_relative_path())
            return std::nullopt;
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (::statvfs(probe.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail: the blocks an unprivileged user may still take (without the reserve).
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

} // namespace cvn::platform
