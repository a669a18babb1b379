#pragma once
// Where a built-in image lives. Images are looked up by asset path ("img/login_bg.png",
// or "assets/img/…": the leading "assets/" is dropped); the paths in game records are
// relative to the assets folder.

#include <string>

namespace cvn {

// The resource path (":/assets/…") for an asset path; empty for an empty path or one
// that climbs out of the assets folder.
std::string assetResourcePath(const std::string& assetPath);

} // namespace cvn
