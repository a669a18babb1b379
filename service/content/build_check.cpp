/*
 * Gathers what is wrong with a build folder as lines in a BuildCheck. readSignedManifest runs
 * first and returns early where the next step would have nothing sound to work on. checkBuild goes
 * on to checkFiles only if that left no problem; checkFiles then digests the listed files in one
 * batch, compares the outcomes with the manifest and walks files/ for extras.
 */
#include "service/content/build_check.h"

#include <set>

#include "core/files.h"
#include "service/common/base64.h"
#include "service/common/crypto.h"
#include "service/common/file_digest.h"
#include "service/content/build_paths.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    // For text that is all blanks, substr would throw if given npos as its start.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A path below base reached through plain folders only: no link on the way may lead
// out of the tree. Answers none when a step is missing, a link, or not a folder.
std::optional<fs::path> plainFileBelow(const fs::path& base, const std::string& relative)
{
    fs::path at = base;
    std::error_code error;
    const fs::path rel(relative);
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        at /= *it;
        // symlink_status looks at the entry itself, where status would follow a link and describe
        // its target. For "data/a.bin", data must be a folder and a.bin a regular file.
        const auto status = fs::symlink_status(at, error);
        const bool last = std::next(it) == rel.end();
        if (error || (last ? !fs::is_regular_file(status) : !fs::is_directory(status)))
            return std::nullopt;
    }
    return at;
}

void readSignedManifest(const fs::path& folder, const std::string& rawPublicKey, BuildCheck& check)
{
    std::string error;
    const auto bytes = readWholeFile(folder / "manifest.json", &error);
    const auto signature = readWholeFile(folder / "manifest.sig", &error);
    if (!bytes || !signature) {
        check.problems.push_back(folder.string() + ": manifest.json and manifest.sig are needed (" + error + ")");
        return;
    }
    // These fields are filled before the signature is checked, so they may be set in a failed
    // check too; ok() tells whether they count.
    check.bytes = *bytes;
    check.signature = trimmed(*signature);
    check.buildId = sha256Hex(check.bytes);
    const auto raw = decodeBase64(check.signature);
    if (!raw || raw->size() != 64) {
        check.problems.push_back("manifest.sig: not a base64 Ed25519 signature");
        return;
    }
    // The signature covers the file's exact bytes, so even a changed blank breaks it. Verifying
    // first means that only signed bytes reach the manifest reader.
    if (!verifyEd25519(rawPublicKey, check.bytes, *raw)) {
        check.problems.push_back("manifest.sig: the signature does not verify with this key");
        return;
    }
    auto read = readBuildManifest(check.bytes);
    if (auto* problem = std::get_if<std::string>(&read)) {
        check.problems.push_back("manifest.json: " + *problem);
        return;
    }
    BuildManifest manifest = std::move(std::get<BuildManifest>(read));
    // The last two folder names must be game and version: shop/1.2 needs slug "shop" and version
    // "1.2". This reports a validly signed build that was put in another one's place.
    const fs::path clean = cleanFolder(folder);
    if (manifest.version != clean.filename().string())
        check.problems.push_back("manifest.json: version " + manifest.version + " does not match the folder "
                                 + clean.filename().string());
    if (manifest.slug != clean.parent_path().filename().string())
        check.problems.push_back("manifest.json: game " + manifest.slug + " does not match the folder "
                                 + clean.parent_path().filename().string());
    // Set even when the names above do not match; the problems keep ok() false. After an early
    // return it stays empty.
    check.manifest = std::move(manifest);
}

// Needs check.manifest to be set, which checkBuild tests before calling.
void checkFiles(const fs::path& buildFolder, BuildCheck& check)
{
    const fs::path gameFolder = buildFolder.parent_path();
    const BuildManifest& manifest = *check.manifest;
    std::vector<DigestJob> jobs;
    // Grows in step with jobs, so listed[i] is the manifest entry of jobs[i] even when missing
    // files were skipped.
    std::vector<const BuildFile*> listed;
    std::set<std::string> own;
    for (const BuildFile& file : manifest.files) {
        // A file with src "1.0" in the manifest of 1.1 is looked for in 1.0/files beside this
        // build's folder.
        const std::string holder = file.src.value_or(manifest.version);
        // Only files without src belong in this build's files/, so a stray copy of one taken from
        // another version is reported below.
        if (!file.src)
            own.insert(file.path);
        const auto location = plainFileBelow(gameFolder / holder / "files", file.path);
        if (!location) {
            check.problems.push_back(file.path + ": missing from " + holder + "/files (or not a plain file)");
            continue;
        }
        // Block size 0 stands for a file without a block list, whose blockHashes are not compared
        // below.
        jobs.push_back({*location, file.blocks ? file.blocks->size : 0});
        listed.push_back(&file);
    }
    const auto outcomes = digestFiles(jobs);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const BuildFile& file = *listed[i];
        const DigestOutcome& outcome = outcomes[i];
        // One line per file, for the first difference found: a file of the wrong size would fail
        // its SHA-256 as well, and saying so adds nothing.
        if (!outcome.error.empty())
            check.problems.push_back(file.path + ": " + outcome.error);
        else if (outcome.digest.size != file.size)
            check.problems.push_back(file.path + ": " + std::to_string(outcome.digest.size) + " bytes, the manifest says "
                                     + std::to_string(file.size));
        else if (outcome.digest.sha256 != file.sha256)
            check.problems.push_back(file.path + ": the SHA-256 differs from the manifest");
        else if (file.blocks && outcome.digest.blockHashes != file.blocks->hashes)
            check.problems.push_back(file.path + ": the block list differs from the file");
    }
    std::error_code error;
    const fs::path filesFolder = buildFolder / "files";
    // If files/ does not exist, as may be when all files come from other versions, the constructor
    // sets error and the loop does not run.
    for (fs::recursive_directory_iterator it(filesFolder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            continue;
        // The generic form separates with "/" on all platforms, as the manifest's paths do, so the
        // lookup in own compares like with like.
        const std::string relative = it->path().lexically_relative(filesFolder).generic_string();
        if (!own.contains(relative))
            check.problems.push_back(relative + ": in files/ but not in the manifest");
    }
}

} // namespace

BuildCheck checkSignedManifest(const fs::path& buildFolder, const std::string& rawPublicKey)
{
    BuildCheck check;
    readSignedManifest(buildFolder, rawPublicKey, check);
    return check;
}

BuildCheck checkBuild(const fs::path& buildFolder, const std::string& rawPublicKey)
{
    BuildCheck check = checkSignedManifest(buildFolder, rawPublicKey);
    // File checks wait for a manifest without problems, since the paths, sizes and hashes they
    // rely on come from it.
    if (check.problems.empty() && check.manifest)
        checkFiles(cleanFolder(buildFolder), check);
    return check;
}

} // namespace cvn::service
