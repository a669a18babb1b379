/*
 * Makes a symbolic link and checks that it is there.
 */
#include "support/links.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::test {

bool makeSymbolicLink(const std::filesystem::path& link, const std::filesystem::path& target, bool folder)
{
    // The second flag lets developer mode create links without administrator rights.
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
        return false;
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    // Failed lookups return all bits set, so they are excluded first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace cvn::test
