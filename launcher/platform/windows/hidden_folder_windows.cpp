/*
 * Adds the hidden attribute to a folder while keeping its other attribute bits; an already hidden
 * folder succeeds without a write.
 */
#include "platform/hidden_folder.h"

#include <windows.h>

namespace cvn::platform {

bool hideFolder(const std::filesystem::path& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_HIDDEN)
        return true;
    return ::SetFileAttributesW(folder.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

} // namespace cvn::platform
