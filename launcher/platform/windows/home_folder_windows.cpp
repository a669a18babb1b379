/*
 * Reads the home folder from the USERPROFILE variable and converts it for callers, or returns
 * nothing when it is unset.
 */
#include "platform/home_folder.h"

#include "platform/windows/environment.h"
#include "platform/windows/windows_text.h"

namespace cvn::platform {

std::optional<std::string> homeFolder()
{
    const std::optional<std::wstring> profile = environmentVariable(L"USERPROFILE");
    if (!profile)
        return std::nullopt;
    return fromWide(*profile);
}

} // namespace cvn::platform
