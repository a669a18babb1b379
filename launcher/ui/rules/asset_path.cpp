/*
 * Maps an asset path to its Qt resource path, refusing any ".." segment.
 */
#include "ui/rules/asset_path.h"

namespace cvn {

std::string assetResourcePath(const std::string& assetPath)
{
    std::string path = assetPath;
    if (path.starts_with("assets/"))
        path.erase(0, 7);
    // Runs before the check below, so "assets//../x" becomes "../x" and is refused.
    while (path.starts_with("/"))
        path.erase(0, 1);
    if (path.empty() || path == ".." || path.starts_with("../") || path.find("/../") != std::string::npos
        || path.ends_with("/.."))
        return {};
    return ":/assets/" + path;
}

} // namespace cvn
