/*
 * Deletes a folder depth first: subfolders are emptied by recursion, links and files go one by
 * one, and the folder itself goes last, once nothing is left in it.
 */
#include "platform/folder_entries.h"

#include "platform/file_ops.h"

namespace cvn::platform {

void removeFolderTree(const std::filesystem::path& folder)
{
    for (const std::string& name : folderEntryNames(folder)) {
        // The name's bytes are taken as UTF-8; plain char text would be read in the system code
        // page on Windows.
        const std::filesystem::path entry = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
        switch (entryKind(entry)) {
        case EntryKind::folder:
            removeFolderTree(entry);
            break;
        case EntryKind::link:
            removeLink(entry);
            break;
        case EntryKind::missing:
            break;
        case EntryKind::file:
        case EntryKind::other:
            removeFile(entry);
            break;
        }
    }
    removeEmptyFolder(folder);
}

} // namespace cvn::platform
