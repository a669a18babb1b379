#pragma once
// How much room is left for a download on the file system that holds a folder.
// The call blocks on the operating system: the core runs it on a worker.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::platform {

// Bytes the current user may still write on the file system of folder (UTF-8),
// or none when that cannot be told. Windows asks about the drive the folder's
// letter names, so a folder without one (a network share) gives none. Linux asks
// about the nearest existing folder on the way up, so a game folder that does not
// exist yet is answered for the file system it will be created on.
std::optional<std::uint64_t> freeBytes(const std::string& folder);

// The root of the drive a Windows folder names ("D:\\" for "d:/Games/X"), or none
// when it does not start with a drive letter, a colon and a separator.
std::optional<std::string> windowsDriveRoot(std::string_view folder);

} // namespace cvn::platform
