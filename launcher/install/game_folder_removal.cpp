/*
 * Deletes a game's folder tree after two checks: the folder must qualify as a game root, and the
 * home folder must not lie at or below it. Refusals and file system errors come back as text.
 */
#include "install/game_folder_removal.h"

#include "core/paths.h"
#include "install/game_root.h"
#include "platform/file_ops.h"
#include "platform/folder_entries.h"
#include "platform/home_folder.h"

namespace cvn {
namespace {

bool holdsHomeFolder(const std::string& root)
{
    const std::optional<std::string> home = platform::homeFolder();
    if (!home)
        return false;
    // isAtOrBelowRoot compares plain text, so a home of "/home/me/" must lose its last separator
    // to equal the root "/home/me".
    std::string homeText = toNativeSeparators(*home);
    while (homeText.size() > 1 && homeText.back() == kNativeSeparator)
        homeText.pop_back();
    return isAtOrBelowRoot(homeText, root);
}

} // namespace

std::optional<std::string> removeGameFolder(const std::string& folder, const std::string& executable)
{
    // Must come before gameRoot, which also answers none for a missing folder; a folder already
    // gone would then be reported as a failure.
    if (platform::entryKind(pathFromUtf8(folder)) == platform::EntryKind::missing)
        return std::nullopt;
    const std::optional<std::string> root = gameRoot(folder, executable);
    if (!root || holdsHomeFolder(*root))
        return folder + " is not a game folder; nothing deleted";
    try {
        platform::removeFolderTree(pathFromUtf8(*root));
    } catch (const platform::FileSystemError& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace cvn
