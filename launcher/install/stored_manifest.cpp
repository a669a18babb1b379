/*
 * Keeps a game's signed manifest and its signature as a pair of files and hands the pair back only
 * after verification. Storing and reading get their paths from the same helper, and storing goes
 * through temporary names so that an interruption later looks like a missing copy. Reading tells
 * apart a verified copy, no usable copy, and a broken copy that it has deleted.
 */
#include "install/stored_manifest.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/utf8.h"
#include "install/manifest_verification.h"
#include "platform/hidden_folder.h"

#include <exception>
#include <filesystem>

namespace cvn {
namespace {

namespace fs = std::filesystem;

struct CopyPaths {
    fs::path folder;
    fs::path manifest;
    fs::path signature;
};

CopyPaths copyPaths(const std::string& gameFolder)
{
    const fs::path folder = pathFromUtf8(gameFolder) / ".corvane";
    return {folder, folder / "manifest.json", folder / "manifest.sig"};
}

fs::path withTmp(const fs::path& path)
{
    fs::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

void removeIfPresent(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

} // namespace

bool storeManifestCopy(const std::string& folder, const FetchedManifest& fetched)
{
    const CopyPaths paths = copyPaths(folder);
    std::error_code ec;
    if (!fs::is_directory(paths.folder, ec)) {
        fs::create_directories(paths.folder, ec);
        if (ec)
            return false;
        platform::hideFolder(paths.folder); // best effort: a visible folder still works
    }
    // Both temporaries are complete before the old pair is touched, so a failed write leaves the
    // previous copy readable.
    if (!writeFileDurably(withTmp(paths.manifest), fetched.bytes) ||
        !writeFileDurably(withTmp(paths.signature), fetched.signature))
        return false;
    // With the old manifest gone first, a stop before the last rename leaves at most a signature,
    // which reads as no copy. Otherwise the new signature could end up beside the old manifest,
    // and the pair would be deleted as broken.
    fs::remove(paths.manifest, ec);
    if (ec)
        return false;
    fs::rename(withTmp(paths.signature), paths.signature, ec);
    if (ec)
        return false;
    fs::rename(withTmp(paths.manifest), paths.manifest, ec);
    return !ec;
}

StoredManifestReading readStoredManifest(const std::string& folder, std::string_view expectedBuildId,
                                         std::string_view publicKeyBase64)
{
    const CopyPaths paths = copyPaths(folder);
    std::error_code ec;
    if (!fs::exists(paths.manifest, ec) || ec || !fs::exists(paths.signature, ec) || ec)
        return {};
    const auto bytes = readWholeFile(paths.manifest);
    const auto signature = readWholeFile(paths.signature);
    if (!bytes || !signature)
        return {};
    FetchedManifest stored{*bytes, buildIdOf(*bytes), {}, *signature};
    try {
        // Thrown inside the try so that it ends like a failed verification, with both files
        // deleted and broken set.
        if (!isValidUtf8(*signature))
            throw std::runtime_error("the stored signature is not UTF-8");
        stored.manifest = verifyAndParse(*bytes, *signature, publicKeyBase64);
    } catch (const std::exception&) {
        removeIfPresent(paths.manifest);
        removeIfPresent(paths.signature);
        return {std::nullopt, true};
    }
    if (stored.buildId != expectedBuildId)
        return {};
    return {std::move(stored), false};
}

} // namespace cvn
