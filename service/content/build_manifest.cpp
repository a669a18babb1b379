#include "service/content/build_manifest.h"

#include <algorithm>
#include <set>

#include "core/json.h"
#include "service/common/file_digest.h"
#include "service/content/build_paths.h"

namespace cvn::service {
namespace {

bool isLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Json fileJson(const BuildFile& file)
{
    Json out = Json::object();
    out["path"] = file.path;
    out["size"] = file.size;
    out["sha256"] = file.sha256;
    if (file.blocks)
        out["blocks"] = Json{{"size", file.blocks->size}, {"hashes", file.blocks->hashes}};
    if (file.src)
        out["src"] = *file.src;
    if (file.state)
        out["state"] = true;
    if (file.force)
        out["force"] = true;
    return out;
}

// Thrown inside the reader only; turned into the error text.
struct Bad {
    std::string what;
};

void check(bool ok, std::string what)
{
    if (!ok)
        throw Bad{std::move(what)};
}

std::string requiredText(const Json& object, std::string_view key, const std::string& where)
{
    const auto field = textField(object, key);
    check(field.present(), where + ": \"" + std::string(key) + "\" must be text");
    return field.value;
}

std::int64_t requiredCount(const Json& object, std::string_view key, const std::string& where)
{
    const auto field = integerField(object, key);
    check(field.present() && field.value >= 0, where + ": \"" + std::string(key) + "\" must be a whole number, 0 or more");
    return field.value;
}

// Optional text as launchers read it: anything but a non-empty text is none.
std::optional<std::string> optionalText(const Json& object, std::string_view key)
{
    const auto field = textField(object, key);
    return field.present() && !field.value.empty() ? std::optional(field.value) : std::nullopt;
}

bool exactlyTrue(const Json& object, std::string_view key)
{
    const auto field = boolField(object, key);
    return field.present() && field.value;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string withSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Windows drops trailing dots and blanks from a segment, so "..." or ". ." names the
// parent folder there.
bool leadsUp(std::string_view segment)
{
    return std::count(segment.begin(), segment.end(), '.') >= 2
        && std::all_of(segment.begin(), segment.end(), [](char c) { return c == '.' || c == ' '; });
}

// The test launchers apply to every path of a manifest, refusing the whole manifest
// when one fails: not empty, no leading separator, no drive letter, no NUL, no empty
// segment and none that leads up.
bool staysInGameFolder(std::string_view path)
{
    if (path.empty() || isSeparator(path.front()) || path.find('\0') != std::string_view::npos)
        return false;
    const char first = char(path.front() | 0x20); // ASCII letters lower-cased
    if (path.size() >= 2 && path[1] == ':' && first >= 'a' && first <= 'z')
        return false;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::find_if(path.begin() + std::ptrdiff_t(start), path.end(), isSeparator) - path.begin();
        const std::string_view segment = path.substr(start, std::size_t(end) - start);
        if (segment.empty() || leadsUp(segment))
            return false;
        start = std::size_t(end) + 1;
    }
    return true;
}

// A file's path, "/"-separated. Launchers refuse one that leaves the game folder; one
// that stays inside but is not safe on every launcher platform (see build_paths.h)
// would not install everywhere.
std::string filePath(const std::string& path, const std::string& where)
{
    check(staysInGameFolder(path), where + ": the path \"" + path + "\" leaves the game folder");
    std::string slashed = withSlashes(path);
    check(isSafeRelativePath(slashed), where + ": unsafe path \"" + path + "\"");
    return slashed;
}

// A block list counts only with an integer "size" above 0 and a text "hashes" whose
// length is a multiple of a record; a "size" or "hashes" of another type refuses the
// manifest. One that counts must describe a file of this size.
std::optional<BuildBlocks> readBlocks(const Json& entry, std::int64_t fileSize, const std::string& where)
{
    const auto blocks = objectField(entry, "blocks");
    if (!blocks.present())
        return std::nullopt;
    const auto size = integerField(*blocks.value, "size");
    const auto hashes = textField(*blocks.value, "hashes");
    check(!size.wrongType() && !hashes.wrongType(),
          where + ": \"blocks\" must hold an integer \"size\" and a text \"hashes\"");
    if (!size.present() || !hashes.present() || size.value <= 0 || hashes.value.size() % kBlockRecordLength != 0)
        return std::nullopt;
    check(isLowerHex(hashes.value), where + ": block hashes must be lower-case hex");
    check(std::int64_t(hashes.value.size()) == blockCount(fileSize, size.value) * std::int64_t(kBlockRecordLength),
          where + ": the block list does not match the file size");
    return BuildBlocks{size.value, hashes.value};
}

BuildFile readFile(const Json& entry, std::size_t index)
{
    std::string where = "files[" + std::to_string(index) + "]";
    check(entry.is_object(), where + " must be an object");
    BuildFile file;
    file.path = filePath(requiredText(entry, "path", where), where);
    where = file.path;
    file.size = requiredCount(entry, "size", where);
    file.sha256 = requiredText(entry, "sha256", where);
    check(file.sha256.size() == 64 && isLowerHex(file.sha256), where + ": \"sha256\" must be 64 lower-case hex digits");
    file.blocks = readBlocks(entry, file.size, where);
    file.src = optionalText(entry, "src");
    check(!file.src || isSafeName(*file.src), where + ": \"src\" must name a build folder");
    file.state = exactlyTrue(entry, "state");
    file.force = exactlyTrue(entry, "force");
    return file;
}

std::vector<std::string> readRemoved(const Json& root)
{
    std::vector<std::string> removed;
    const auto list = arrayField(root, "removed");
    if (!list.present())
        return removed;
    for (const Json& entry : *list.value) {
        if (!entry.is_string())
            continue;
        const std::string& path = entry.get_ref<const std::string&>();
        check(staysInGameFolder(path), "manifest: \"removed\" holds a path that leaves the game folder");
        removed.push_back(withSlashes(path));
    }
    return removed;
}

// Everything but the files, which are read one by one as the text is parsed.
void readOtherMembers(const Json& root, BuildManifest& manifest)
{
    check(root.is_object(), "the manifest must be a JSON object");
    manifest.slug = requiredText(root, "slug", "manifest");
    manifest.version = requiredText(root, "version", "manifest");
    check(isSafeName(manifest.version), "manifest: \"version\" must be a folder name");
    manifest.totalBytes = requiredCount(root, "totalBytes", "manifest");
    manifest.executable = optionalText(root, "executable");
    if (manifest.executable)
        check(staysInGameFolder(*manifest.executable), "manifest: the executable leaves the game folder");
    check(arrayField(root, "files").present(), "manifest: \"files\" must be a list");
    std::set<std::string> seen;
    for (const BuildFile& file : manifest.files)
        check(seen.insert(foldedPath(file.path)).second, file.path + ": listed twice");
    if (manifest.executable)
        check(seen.contains(foldedPath(withSlashes(*manifest.executable))),
              "manifest: the executable is not one of the files");
    manifest.removed = readRemoved(root);
    manifest.stateRules = integerField(root, "stateRules").valueOr(0);
}

} // namespace

bool isSafeName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

std::int64_t blockCount(std::int64_t size, std::int64_t blockSize)
{
    return blockSize <= 0 ? 0 : size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

std::string serialiseBuildManifest(BuildManifest manifest)
{
    std::sort(manifest.files.begin(), manifest.files.end(),
              [](const BuildFile& a, const BuildFile& b) { return a.path < b.path; });
    std::sort(manifest.removed.begin(), manifest.removed.end());
    Json out = Json::object();
    out["slug"] = manifest.slug;
    out["version"] = manifest.version;
    out["totalBytes"] = manifest.totalBytes;
    if (manifest.executable)
        out["executable"] = *manifest.executable;
    out["stateRules"] = manifest.stateRules;
    Json files = Json::array();
    for (const BuildFile& file : manifest.files)
        files.push_back(fileJson(file));
    out["files"] = std::move(files);
    out["removed"] = manifest.removed;
    return dumpCompact(out);
}

std::variant<BuildManifest, std::string> readBuildManifest(std::string_view bytes)
{
    // "files" is streamed as launchers stream it, so a repeated member means the same
    // here as there: the last one counts, but a bad entry in any of them refuses.
    BuildManifest manifest;
    std::optional<std::string> badEntry;
    std::size_t index = 0;
    const StreamedMember files{"files",
                               [&] {
                                   manifest.files.clear();
                                   index = 0;
                               },
                               [&](std::string&&, Json&& entry) {
                                   try {
                                       manifest.files.push_back(readFile(entry, index++));
                                       return true;
                                   } catch (const Bad& bad) {
                                       badEntry = bad.what;
                                       return false;
                                   }
                               }};
    std::string error;
    const auto root = parseJsonStreaming(bytes, files, &error);
    if (badEntry)
        return *badEntry;
    if (!root)
        return "the manifest is not valid JSON: " + error;
    try {
        readOtherMembers(*root, manifest);
        return manifest;
    } catch (const Bad& bad) {
        return bad.what;
    }
}

} // namespace cvn::service
