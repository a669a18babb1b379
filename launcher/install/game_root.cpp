/*
 * Decides whether a folder text may be treated as a game's own folder. The text rules of the path
 * style run first and need no disk, so they work for either style on any system; gameRoot then
 * checks the folder and the executable on disk. The stripped text it returns has no trailing
 * separator, which the comparison in isAtOrBelowRoot relies on.
 */
#include "install/game_root.h"

#include "core/paths.h"
#include "install/safe_segments.h"
#include "platform/folder_entries.h"

#include <algorithm>

namespace cvn {
namespace {

std::string stripTrailing(std::string text, char separator)
{
    while (!text.empty() && text.back() == separator)
        text.pop_back();
    return text;
}

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::optional<std::string> windowsRootText(std::string_view folder)
{
    std::string text(folder);
    std::replace(text.begin(), text.end(), '/', '\\');
    // Stripping comes before the length test, so "D:\" shrinks to "D:" and is refused.
    text = stripTrailing(std::move(text), '\\');
    // A drive letter, a colon, a backslash and at least one more character: never a
    // drive root, a share or a relative path.
    if (text.size() < 4 || !isDriveLetter(text[0]) || text[1] != ':' || text[2] != '\\')
        return std::nullopt;
    // The first search matches the start of a step, so a folder such as "D:\Games\..old" is
    // refused as well.
    if (text.find("\\..") != std::string::npos || text.find("\\.\\") != std::string::npos)
        return std::nullopt;
    return text;
}

std::optional<std::string> posixRootText(std::string_view folder)
{
    std::string text = stripTrailing(std::string(folder), '/');
    // "/" is empty once stripped and so fails here, together with relative paths.
    if (text.empty() || text.front() != '/')
        return std::nullopt;
    std::size_t start = 1;
    while (start <= text.size()) {
        // Without a further slash, find gives npos and min turns it into the text's length. For
        // "/srv/a" the steps are "srv" (1 to 4) and "a" (5 to 6); start then becomes 7 and the
        // loop ends.
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view step = std::string_view(text).substr(start, end - start);
        if (step == "." || step == "..")
            return std::nullopt;
        start = end + 1;
    }
    return text;
}

} // namespace

std::optional<std::string> gameRootText(std::string_view folder, PathStyle style)
{
    return style == PathStyle::windows ? windowsRootText(folder) : posixRootText(folder);
}

std::optional<std::string> gameRoot(std::string_view folder, std::string_view executable)
{
    const std::optional<std::string> root = gameRootText(folder, kNativePathStyle);
    if (!root || platform::entryKind(pathFromUtf8(*root)) != platform::EntryKind::folder)
        return std::nullopt;
    const auto segments = safeSegments(executable);
    if (!segments)
        return std::nullopt;
    std::string program = *root;
    for (const std::string& segment : *segments)
        program += kNativeSeparator + segment;
    if (platform::entryKind(pathFromUtf8(program)) == platform::EntryKind::missing)
        return std::nullopt;
    return root;
}

bool isAtOrBelowRoot(std::string_view folder, std::string_view root)
{
    const std::string lowerFolder = asciiLower(folder);
    const std::string lowerRoot = asciiLower(root);
    // The added separator keeps "/games/nightfall" from counting as below "/games/night".
    return lowerFolder == lowerRoot || lowerFolder.starts_with(lowerRoot + kNativeSeparator);
}

} // namespace cvn
