/*
 * Works out a game's folder from the one picked and compares folders, purely on text without
 * touching the disk.
 */
#include "ui/rules/install_folder.h"

#include "core/paths.h"

namespace cvn {
namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::string_view withoutTrailingSeparators(std::string_view folder)
{
    // Stops at one character so that "/" survives.
    while (folder.size() > 1 && isSeparator(folder.back()))
        folder.remove_suffix(1);
    return folder;
}

std::string_view lastSegment(std::string_view folder)
{
    folder = withoutTrailingSeparators(folder);
    std::size_t start = folder.size();
    while (start > 0 && !isSeparator(folder[start - 1]))
        --start;
    return folder.substr(start);
}

} // namespace

std::string gameFolderInPick(std::string_view picked, std::string_view defaultFolderName)
{
    // Without this test, picking the game's own folder would nest a second one of the same name
    // inside it.
    if (asciiLower(lastSegment(picked)) == asciiLower(defaultFolderName))
        return std::string(picked);
    return joinNative(picked, defaultFolderName);
}

bool sameFolder(std::string_view a, std::string_view b)
{
    return asciiLower(withoutTrailingSeparators(a)) == asciiLower(withoutTrailingSeparators(b));
}

} // namespace cvn
