/*
 * Reads manifest bytes into a Manifest and refuses the whole text at the first breach by throwing
 * ManifestFormatError. File entries are converted one at a time while the JSON is being parsed;
 * the remaining members are read from the finished document afterwards. Paths of files, removed
 * entries and the executable all pass the same containment test, so later steps can join them to
 * the game folder.
 */
#include "install/manifest_parser.h"

#include "core/json.h"

#include <algorithm>

namespace cvn {
namespace {

constexpr std::size_t kBlockRecordLength = 24;

[[noreturn]] void refuse(const std::string& why)
{
    throw ManifestFormatError("manifest: " + why);
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Windows drops trailing dots and blanks from a path segment, so ". ." or "..." would
// name the parent folder there.
bool leadsUp(std::string_view segment)
{
    const auto dots = std::count(segment.begin(), segment.end(), '.');
    // Both conditions matter: "a..b" has two dots but also letters, so it passes, while ".. " is
    // refused.
    return dots >= 2 && std::all_of(segment.begin(), segment.end(), [](char c) { return c == '.' || c == ' '; });
}

std::string requiredText(const Json& object, std::string_view key, const std::string& where)
{
    const auto field = textField(object, key);
    if (!field.present())
        refuse(where + "\"" + std::string(key) + "\" must be text");
    return field.value;
}

std::int64_t requiredInteger(const Json& object, std::string_view key, const std::string& where)
{
    const auto field = integerField(object, key);
    if (!field.present())
        refuse(where + "\"" + std::string(key) + "\" must be an integer");
    return field.value;
}

bool exactlyTrue(const Json& object, std::string_view key)
{
    const auto field = boolField(object, key);
    return field.present() && field.value;
}

// Block hashes are optional, so an unusable set is dropped and the file stays in the manifest
// without them. Only a "size" or "hashes" of the wrong type refuses the manifest.
std::optional<ManifestBlocks> readBlocks(const Json& file, const std::string& where)
{
    const auto blocks = objectField(file, "blocks");
    if (!blocks.present())
        return std::nullopt;
    const auto size = integerField(*blocks.value, "size");
    const auto hashes = textField(*blocks.value, "hashes");
    if (size.wrongType() || hashes.wrongType())
        refuse(where + "\"blocks\" must hold an integer \"size\" and a text \"hashes\"");
    // A text of 48 characters describes two blocks; one of 50 cannot be split into whole records,
    // so the blocks are dropped.
    if (!size.present() || !hashes.present() || size.value <= 0 || hashes.value.size() % kBlockRecordLength != 0)
        return std::nullopt;
    return ManifestBlocks{size.value, hashes.value};
}

ManifestFile readFile(const Json& element, std::size_t index)
{
    // The prefix names the element in every error, as in "files[3]: negative size".
    const std::string where = "files[" + std::to_string(index) + "]: ";
    if (!element.is_object())
        refuse(where + "not an object");
    ManifestFile file;
    file.path = requiredText(element, "path", where);
    if (!isContainedRelativePath(file.path))
        refuse(where + "the path leaves the game folder");
    file.size = requiredInteger(element, "size", where);
    if (file.size < 0)
        refuse(where + "negative size");
    file.sha256 = requiredText(element, "sha256", where);
    file.blocks = readBlocks(element, where);
    // An empty src is treated like a missing one, so fileAddress falls back to the build's version
    // instead of producing an empty folder name.
    if (const auto src = textField(element, "src"); src.present() && !src.value.empty())
        file.src = src.value;
    // The flags are lenient: an absent value or one that is not a boolean reads as false and does
    // not refuse the manifest.
    file.force = exactlyTrue(element, "force");
    file.state = exactlyTrue(element, "state");
    return file;
}

std::vector<std::string> readRemoved(const Json& document)
{
    std::vector<std::string> removed;
    const auto list = arrayField(document, "removed");
    if (!list.present())
        return removed;
    for (const Json& element : *list.value) {
        if (!element.is_string())
            continue;
        std::string path = element.get<std::string>();
        // Elements that are not text are skipped, but a text that fails the path test refuses
        // everything, since these paths name files to delete.
        if (!isContainedRelativePath(path))
            refuse("removed: a path leaves the game folder");
        removed.push_back(std::move(path));
    }
    return removed;
}

} // namespace

bool isContainedRelativePath(std::string_view path)
{
    if (path.empty() || isSeparator(path.front()) || path.find('\0') != std::string_view::npos)
        return false;
    // Covers "C:\x" and also "C:x", which has no leading separator yet would be resolved against
    // drive C instead of the game folder.
    const bool driveQualified = path.size() >= 2 && path[1] == ':' &&
                                ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (driveQualified)
        return false;
    std::size_t start = 0;
    // The <= lets the loop run once more after a trailing separator: for "a/" start becomes 2, the
    // length, and the empty segment found there refuses the path. For "a" start also becomes 2,
    // past the length of 1, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || leadsUp(segment))
            return false;
        start = end + 1;
    }
    return true;
}

Manifest parseManifest(std::string_view bytes)
{
    Manifest manifest;
    std::size_t index = 0;
    // The first callback empties the list and resets the index together, so the index in an error
    // message keeps matching the element's position. The second converts each element as it
    // arrives.
    const StreamedMember files{"files",
                               [&] {
                                   manifest.files.clear();
                                   index = 0;
                               },
                               [&](std::string&&, Json&& element) {
                                   manifest.files.push_back(readFile(element, index++));
                                   return true;
                               }};
    std::string error;
    const auto document = parseJsonStreaming(bytes, files, &error);
    if (!document)
        refuse("not a JSON text (" + error + ")");
    if (!document->is_object())
        refuse("not a JSON object");
    // Called only for its check: a manifest without a text "slug" is refused, and the value is
    // discarded.
    requiredText(*document, "slug", "");
    manifest.version = requiredText(*document, "version", "");
    manifest.totalBytes = requiredInteger(*document, "totalBytes", "");
    manifest.executable = textField(*document, "executable").valueOr("");
    // An empty executable means the build names none, so it must skip the path test, which refuses
    // empty paths.
    if (!manifest.executable.empty() && !isContainedRelativePath(manifest.executable))
        refuse("the executable leaves the game folder");
    // The streamed list alone cannot tell an empty array from a missing or mistyped member, so the
    // document is asked as well.
    if (!arrayField(*document, "files").present())
        refuse("\"files\" must be an array");
    manifest.removed = readRemoved(*document);
    manifest.stateRules = integerField(*document, "stateRules").valueOr(0);
    return manifest;
}

} // namespace cvn
