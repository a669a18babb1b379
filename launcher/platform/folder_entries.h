#pragma once
// Looking at and deleting entries of a folder without ever following a link, so that
// deleting inside a game folder cannot be led out of it: a symbolic link (and, on
// Windows, a junction or any other reparse point) is reported as a link and never
// entered.
//   Linux:   lstat, open(O_NOFOLLOW | O_DIRECTORY) + readdir, unlink, rmdir.
//   Windows: GetFileAttributesW, FindFirstFileW, DeleteFileW, RemoveDirectoryW.
// Failures raise FileSystemError (platform/file_ops.h) with the system's message.

#include <filesystem>
#include <string>
#include <vector>

namespace cvn::platform {

enum class EntryKind { missing, file, folder, link, other };

// What the path itself is; a path that cannot be examined counts as missing.
EntryKind entryKind(const std::filesystem::path& path);

// The names in a folder (without "." and ".."); raises when the folder is a link or
// cannot be listed.
std::vector<std::string> folderEntryNames(const std::filesystem::path& folder);

// Deletes a folder that holds nothing.
void removeEmptyFolder(const std::filesystem::path& folder);

// Deletes a link itself, never what it points to.
void removeLink(const std::filesystem::path& link);

// Deletes a folder with everything in it; links inside are removed as links and
// never followed. Raises on the first entry that cannot be deleted.
void removeFolderTree(const std::filesystem::path& folder);

} // namespace cvn::platform
