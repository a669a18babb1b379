/*
 * Compares a run's remaining bytes with the free space.
 */
#include "install/disk_space_check.h"

#include "install/download_messages.h"

#include <algorithm>

namespace cvn {

std::int64_t bytesNeeded(const DiskSpaceNeed& need)
{
    // The clamp keeps surplus partial data from eating into the margin: 100 to download, 150
    // present and a margin of 20 need 20, not -30.
    return std::max<std::int64_t>(need.toDownload - need.alreadyPresent, 0) + need.margin;
}

std::optional<std::string> diskSpaceShortfall(std::optional<std::int64_t> freeBytes, const DiskSpaceNeed& need,
                                              const std::string& drive)
{
    const std::int64_t needed = bytesNeeded(need);
    if (!freeBytes || *freeBytes >= needed)
        return std::nullopt;
    return download_messages::notEnoughDiskSpace(needed - *freeBytes, drive);
}

} // namespace cvn
