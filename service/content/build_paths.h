#pragma once
// The paths a build may hold. A published path is relative, "/"-separated, valid UTF-8,
// and made of segments that are safe on every platform the launcher runs on: not
// empty, not "." or "..", no surrounding blanks, no control characters, no colon (a
// Windows drive or stream) and no backslash (a separator on Windows). Launchers refuse
// anything else, so a build never holds a path a launcher would skip; the same test
// keeps a manifest read back from disk from reaching outside its build folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace cvn::service {

bool isSafeSegment(std::string_view segment);
bool isSafeRelativePath(std::string_view path);

// The path with ASCII letters lower-cased: the form in which launchers compare paths.
std::string foldedPath(std::string_view path);

// A folder as an absolute path without a trailing separator, so that its last names
// are a build's version and game.
std::filesystem::path cleanFolder(const std::filesystem::path& folder);

// Matches a relative path against a glob: "*" and "?" stay within one segment, "**"
// as a whole segment spans any number of segments (none included). Letter case is
// ignored (ASCII), as launchers compare paths lower-cased.
bool globMatches(std::string_view glob, std::string_view path);

} // namespace cvn::service
