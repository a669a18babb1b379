#include "platform/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace cvn::platform {
namespace {

std::int64_t micros(const struct statx_timestamp& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

} // namespace

std::optional<std::string> fileStamp(const std::string& fullPath)
{
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    struct statx own {};
    if (::statx(AT_FDCWD, fullPath.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &own) != 0)
        return std::nullopt;
    if (S_ISLNK(own.stx_mode)) {
        struct statx target {};
        if (::statx(AT_FDCWD, fullPath.c_str(), 0, kWanted, &target) != 0 || !S_ISREG(target.stx_mode))
            return std::nullopt;
        return formatFileStamp(target.stx_size, micros(target.stx_mtime), 0);
    }
    if (!S_ISREG(own.stx_mode))
        return std::nullopt;
    const std::int64_t created = (own.stx_mask & STATX_BTIME) ? micros(own.stx_btime) : 0;
    return formatFileStamp(own.stx_size, micros(own.stx_mtime), created);
}

} // namespace cvn::platform
