#pragma once
// The name of the disk a folder lies on, as the player knows it: "C:" on Windows
// (the folder's first two characters, or all of it when shorter than three); on
// Linux the mount point of the file system that holds the folder ("/home"), found
// from the nearest folder that exists.

#include <string>

namespace cvn::platform {

std::string driveName(const std::string& folder);

} // namespace cvn::platform
