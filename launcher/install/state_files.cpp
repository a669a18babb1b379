/*
 * Decides whether a file is state or content, from an explicit flag where one applies and
 * otherwise from the extension. Unknown extensions count as state.
 */
#include "install/state_files.h"

#include "core/paths.h"

#include <algorithm>
#include <array>

namespace cvn {

bool isStateByExtension(std::string_view path)
{
    static constexpr std::array<std::string_view, 13> kContentExtensions = {
        ".npk", ".exe", ".dll", ".pyd", ".fsb", ".fev", ".mp4", ".ttf", ".ttc", ".dds", ".png", ".ico", ".bmp"};
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: in "saves.v2/slot" the dot is at 5 and
    // the separator at 8, so the name has no extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return true;
    const std::string extension = asciiLower(path.substr(dot));
    return std::find(kContentExtensions.begin(), kContentExtensions.end(), extension) == kContentExtensions.end();
}

bool isStateFile(const Manifest& manifest, const ManifestFile& file)
{
    return manifest.stateRules < 1 ? isStateByExtension(file.path) : file.state;
}

bool entryIsState(const ClientFileEntry& entry, std::string_view path)
{
    return entry.state.value_or(isStateByExtension(path));
}

} // namespace cvn
