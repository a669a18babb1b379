/*
 * Reduces a Windows folder to its drive root by looking at the first three characters alone,
 * without asking the system.
 */
#include "platform/disk_space.h"

namespace cvn::platform {

std::optional<std::string> windowsDriveRoot(std::string_view folder)
{
    if (folder.size() < 3)
        return std::nullopt;
    const char letter = folder[0];
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    if (!isLetter || folder[1] != ':' || (folder[2] != '\\' && folder[2] != '/'))
        return std::nullopt;
    // Lower-case letters sort after upper-case ones in ASCII, so this test finds them: 'd' becomes
    // 'D'.
    const char upper = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
    return std::string{upper, ':', '\\'};
}

} // namespace cvn::platform
