#pragma once
// The game root: a folder the launcher may delete inside (files a new build no longer
// ships) or delete whole (uninstall). Folder texts come from records on disk and from
// the registry, so they are outside input; a folder qualifies only when it plainly is
// a game's own folder:
//   Windows: a drive path below the drive's root ("D:\Games\Night"), with no "\.."
//            and no "\.\" in it;
//   Linux:   an absolute path that is not "/", with no "." or ".." step;
// and on both: it exists as a folder that is no link (symbolic link or junction), and
// the game's executable exists below it.

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::posix;
#endif

// The folder text with trailing separators stripped (on Windows slashes turned into
// backslashes first) when it passes the text rules of its style; none otherwise.
std::optional<std::string> gameRootText(std::string_view folder, PathStyle style);

// The game root of folder for a game whose executable is the relative path executable:
// the stripped folder text, or none when any rule above fails (an executable that is
// no safe relative path fails).
std::optional<std::string> gameRoot(std::string_view folder, std::string_view executable);

// Whether folder is root itself or lies below it, compared lower-cased.
bool isAtOrBelowRoot(std::string_view folder, std::string_view root);

} // namespace cvn
