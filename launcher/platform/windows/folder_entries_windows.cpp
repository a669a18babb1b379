/*
 * Classifies paths, lists a folder's entry names and deletes empty folders or links through Win32
 * calls. A link counts as its own kind, so listing refuses it and deletion takes away the link
 * itself rather than what it leads to. Failures other than a missing path in entryKind go through
 * one helper that throws FileSystemError.
 */
#include "platform/folder_entries.h"

#include "platform/file_ops.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace cvn::platform {
namespace {

// The default code is read when the call is made, so a caller that runs another Windows call first
// must save the code and pass it.
[[noreturn]] void fail(const std::string& action, DWORD code = GetLastError())
{
    throw FileSystemError(static_cast<int>(code), systemErrorText(code), action);
}

} // namespace

EntryKind entryKind(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A path whose attributes cannot be read for another reason, such as denied access, also
    // counts as missing.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::missing;
    // Symbolic links, junctions and every other reparse point lead elsewhere.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::link;
    // Tested after the reparse bit because a junction carries both bits and would otherwise pass
    // as a folder.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::other;
    return EntryKind::file;
}

std::vector<std::string> folderEntryNames(const std::filesystem::path& folder)
{
    if (entryKind(folder) != EntryKind::folder)
        fail("cannot list the folder", ERROR_DIRECTORY);
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder.wstring() + L"\\*";
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A drive root has no "." entry, so an empty one matches nothing at all.
        if (code == ERROR_FILE_NOT_FOUND)
            return {};
        fail("cannot list the folder", code);
    }
    std::vector<std::string> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(fromWide(name));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may change the last error; any code but ERROR_NO_MORE_FILES
    // means the list is incomplete.
    const DWORD code = GetLastError();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES)
        fail("cannot list the folder", code);
    return names;
}

void removeEmptyFolder(const std::filesystem::path& folder)
{
    // RemoveDirectoryW refuses a folder that still has entries, so contents are not lost here.
    if (!RemoveDirectoryW(folder.c_str()))
        fail("cannot delete the folder");
}

void removeLink(const std::filesystem::path& link)
{
    // A directory link or junction is removed like a folder, which removes only the
    // link; a file link like a file.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    const bool removed = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                             ? RemoveDirectoryW(link.c_str())
                             : DeleteFileW(link.c_str());
    if (!removed)
        fail("cannot delete the link");
}

} // namespace cvn::platform
