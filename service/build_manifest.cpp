/*
 * Turns a manifest into its signed JSON bytes and reads such bytes back strictly. Reading goes
 * from parseJson to readManifestObject, which calls readFile for each entry; small helpers throw
 * Bad at the first fault, and readBuildManifest catches it and returns the text. Checks on a
 * single entry sit in readFile, those that need the whole list (duplicates, the sum of sizes, the
 * executable) in readManifestObject. Writing checks nothing: serialiseBuildManifest sorts and
 * emits what it is given.
 */
#include "service/build_manifest.h"

#include <algorithm>
#include <set>

#include "core/json.h"
#include "service/build_paths.h"
#include "service/file_digest.h"

namespace cvn::service {
namespace {

bool isLowerHex(std::string_view text)
{
    // Empty text passes, so a caller that needs digits has to test the length itself, as readFile
    // does for "sha256".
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

void onlyMembers(const Json& object, std::initializer_list<std::string_view> allowed, const std::string& where)
{
    // A member missing from allowed is an error, not skipped. A member added to the writer must
    // therefore also be added to the list its reader passes here, or freshly written manifests
    // could not be read back.
    for (const auto& [key, value] : object.items())
        check(std::find(allowed.begin(), allowed.end(), key) != allowed.end(), where + ": unknown member \"" + key + "\"");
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

bool optionalTrue(const Json& object, std::string_view key, const std::string& where)
{
    const auto field = boolField(object, key);
    // Absent gives false and true gives true; a written false is refused, so that a flag that is
    // off has one spelling and one set of signed bytes.
    check(field.state == FieldState::Absent || (field.present() && field.value),
          where + ": \"" + std::string(key) + "\" is written only as true");
    return field.present();
}

BuildFile readFile(const Json& entry, std::size_t index)
{
    std::string where = "files[" + std::to_string(index) + "]";
    check(entry.is_object(), where + " must be an object");
    onlyMembers(entry, {"path", "size", "sha256", "blocks", "src", "state", "force"}, where);
    BuildFile file;
    file.path = requiredText(entry, "path", where);
    check(isSafeRelativePath(file.path), where + ": unsafe path \"" + file.path + "\"");
    where = file.path;
    file.size = requiredCount(entry, "size", where);
    file.sha256 = requiredText(entry, "sha256", where);
    check(file.sha256.size() == 64 && isLowerHex(file.sha256), where + ": \"sha256\" must be 64 lower-case hex digits");
    if (entry.contains("blocks")) {
        const auto blocks = objectField(entry, "blocks");
        check(blocks.present(), where + ": \"blocks\" must be an object");
        onlyMembers(*blocks.value, {"size", "hashes"}, where + " blocks");
        BuildBlocks list;
        list.size = requiredCount(*blocks.value, "size", where + " blocks");
        list.hashes = requiredText(*blocks.value, "hashes", where + " blocks");
        // requiredCount lets 0 through, and blockCount answers 0 for a block size of 0, so without
        // this test an empty hash list would pass for a file of any size.
        check(list.size > 0, where + ": the block size must be above 0");
        check(isLowerHex(list.hashes), where + ": block hashes must be lower-case hex");
        // Example: a file of 10,000,000 bytes in blocks of 1,048,576 has 9 full blocks and a
        // shorter last one, so 10 records; at 24 characters each, the hashes must be 240
        // characters long.
        check(std::int64_t(list.hashes.size()) == blockCount(file.size, list.size) * std::int64_t(kBlockRecordLength),
              where + ": the block list does not match the file size");
        file.blocks = std::move(list);
    }
    if (entry.contains("src")) {
        file.src = requiredText(entry, "src", where);
        check(isSafeName(*file.src), where + ": \"src\" must name a build folder");
    }
    file.state = optionalTrue(entry, "state", where);
    file.force = optionalTrue(entry, "force", where);
    return file;
}

BuildManifest readManifestObject(const Json& root)
{
    check(root.is_object(), "the manifest must be a JSON object");
    onlyMembers(root, {"slug", "version", "totalBytes", "executable", "stateRules", "files", "removed"}, "manifest");
    BuildManifest manifest;
    manifest.slug = requiredText(root, "slug", "manifest");
    check(isSafeName(manifest.slug), "manifest: \"slug\" must be a game id");
    manifest.version = requiredText(root, "version", "manifest");
    check(isSafeName(manifest.version), "manifest: \"version\" must be a folder name");
    manifest.totalBytes = requiredCount(root, "totalBytes", "manifest");
    if (root.contains("executable")) {
        manifest.executable = requiredText(root, "executable", "manifest");
        check(isSafeRelativePath(*manifest.executable), "manifest: unsafe executable path");
    }
    manifest.stateRules = requiredCount(root, "stateRules", "manifest");
    const auto files = arrayField(root, "files");
    check(files.present(), "manifest: \"files\" must be a list");
    // Holds folded paths, so "Data/a.pak" and "data/A.pak" count as one file listed twice.
    std::set<std::string> seen;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files.value->size(); ++i) {
        BuildFile file = readFile((*files.value)[i], i);
        check(seen.insert(foldedPath(file.path)).second, file.path + ": listed twice");
        // Written as a subtraction because total + file.size could itself overflow. INT64_MAX -
        // total cannot, since requiredCount keeps each size at 0 or more.
        check(file.size <= INT64_MAX - total, "manifest: sizes overflow");
        total += file.size;
        manifest.files.push_back(std::move(file));
    }
    check(total == manifest.totalBytes, "manifest: \"totalBytes\" is not the sum of the file sizes");
    // Has to follow the loop, which fills seen. The comparison is on folded paths, so the
    // executable may differ from its entry in ASCII letter case.
    if (manifest.executable)
        check(seen.contains(foldedPath(*manifest.executable)), "manifest: the executable is not one of the files");
    const auto removed = arrayField(root, "removed");
    check(removed.present(), "manifest: \"removed\" must be a list");
    for (const Json& entry : *removed.value) {
        check(entry.is_string() && isSafeRelativePath(entry.get<std::string>()),
              "manifest: \"removed\" holds an unsafe path");
        manifest.removed.push_back(entry.get<std::string>());
    }
    return manifest;
}

} // namespace

bool isSafeName(std::string_view name)
{
    // The character test below already keeps slashes out, but "." and ".." would pass it, and as
    // folder names they lead to the folder itself or its parent.
    if (name.empty() || name.size() > 64 || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

std::int64_t blockCount(std::int64_t size, std::int64_t blockSize)
{
    // Rounds up without adding to size first, which could overflow near INT64_MAX: 10 bytes in
    // blocks of 4 give 2 + 1 = 3, 8 bytes give 2, an empty file gives 0.
    return blockSize <= 0 ? 0 : size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

std::string serialiseBuildManifest(BuildManifest manifest)
{
    // The manifest was taken by value, so sorting leaves the caller's lists alone. The order is by
    // byte, not by folded case: "Z.txt" comes before "a.txt".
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
    std::string error;
    const auto root = parseJson(bytes, &error, 8);
    if (!root)
        return "the manifest is not valid JSON: " + error;
    try {
        return readManifestObject(*root);
    } catch (const Bad& bad) {
        return bad.what;
    }
}

} // namespace cvn::service
