#include "install/obsolete_files.h"

#include "core/paths.h"
#include "install/game_root.h"
#include "install/safe_segments.h"
#include "platform/file_ops.h"
#include "platform/folder_entries.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

namespace cvn {
namespace {

using platform::EntryKind;

EntryKind kindOf(const std::string& path)
{
    return platform::entryKind(pathFromUtf8(path));
}

// The manifest's files as "a/b" lower-cased, for the still-listed test.
std::set<std::string> listedFiles(const Manifest& manifest)
{
    std::set<std::string> listed;
    for (const ManifestFile& file : manifest.files) {
        std::string key = asciiLower(file.path);
        std::replace(key.begin(), key.end(), '\\', '/');
        listed.insert(std::move(key));
    }
    return listed;
}

std::string joinedLower(const std::vector<std::string>& segments)
{
    std::string joined;
    for (const std::string& segment : segments) {
        if (!joined.empty())
            joined += '/';
        joined += asciiLower(segment);
    }
    return joined;
}

// The file the segments name below root, reached only through real folders (no link
// on the way); none when a step is missing or is not a plain folder.
std::optional<std::string> resolveInsideRoot(const std::string& root, const std::vector<std::string>& segments)
{
    std::string folder = root;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        folder += kNativeSeparator + segments[i];
        if (kindOf(folder) != EntryKind::folder)
            return std::nullopt;
    }
    if (!isAtOrBelowRoot(folder, root))
        return std::nullopt;
    return folder + kNativeSeparator + segments.back();
}

std::string parentOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of(kNativeSeparator);
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Removes the folders a deletion left empty, from the file's folder upwards, stopping
// at the first folder that is the root, outside it, a link, not empty or not removable.
// The file itself is gone by then, so a folder that stays is no failure of the entry.
void pruneEmptyFolders(const std::string& deletedFile, const std::string& root)
{
    for (std::string folder = parentOf(deletedFile);
         folder.size() > root.size() && isAtOrBelowRoot(folder, root) && kindOf(folder) == EntryKind::folder;
         folder = parentOf(folder)) {
        try {
            if (!platform::folderEntryNames(pathFromUtf8(folder)).empty())
                return;
            platform::removeEmptyFolder(pathFromUtf8(folder));
        } catch (const platform::FileSystemError&) {
            return;
        }
    }
}

} // namespace

std::vector<std::string> removeObsoleteFiles(const std::string& folder, const Manifest& manifest,
                                             const std::function<void(const std::string&)>& log)
{
    std::vector<std::string> deleted;
    if (manifest.removed.empty())
        return deleted;
    const auto say = [&log](const std::string& line) {
        if (log)
            log(line);
    };
    const std::optional<std::string> root = gameRoot(folder, manifest.executable);
    if (!root) {
        say("obsolete files: " + folder + " is not a game folder - nothing deleted");
        return deleted;
    }
    const std::set<std::string> listed = listedFiles(manifest);
    for (const std::string& entry : manifest.removed) {
        try {
            const auto segments = safeSegments(entry);
            if (!segments) {
                say("obsolete files: refused path \"" + entry + "\"");
                continue;
            }
            if (listed.contains(joinedLower(*segments)))
                continue;
            const std::optional<std::string> file = resolveInsideRoot(*root, *segments);
            if (!file || kindOf(*file) != EntryKind::file)
                continue;
            platform::removeFile(pathFromUtf8(*file));
            deleted.push_back(entry);
            say("obsolete files: deleted " + entry);
            pruneEmptyFolders(*file, *root);
        } catch (const std::exception& error) {
            say("obsolete files: " + entry + " not deleted (" + error.what() + ")");
        }
    }
    return deleted;
}

} // namespace cvn
