/*
 * Asks Windows how many bytes the calling user may still use on the drive holding a folder, giving
 * none when there is no drive root, no system function or the call fails.
 */
#include "platform/disk_space.h"

#include "platform/windows/kernel32_functions.h"
#include "platform/windows/windows_text.h"

namespace cvn::platform {

std::optional<std::uint64_t> freeBytes(const std::string& folder)
{
    const std::optional<std::string> root = windowsDriveRoot(folder);
    const auto query = kernel32().getDiskFreeSpaceEx;
    if (!root || !query)
        return std::nullopt;
    ULARGE_INTEGER availableToCaller{};
    if (!query(toWide(*root).c_str(), &availableToCaller, nullptr, nullptr))
        return std::nullopt;
    return static_cast<std::uint64_t>(availableToCaller.QuadPart);
}

} // namespace cvn::platform
