/*
 * Checks a request, lists and hashes the source files, compares them with the previous build to
 * decide which to copy, and signs the resulting manifest. The partial folder is created only after
 * listing, the check of the previous build and hashing. In writeBuild, paths, jobs and outcomes
 * run in parallel: one index means the same file in all three. When a later step throws, unwinding
 * lets PartialFolder delete what was assembled, unless moveTo has already put it in place.
 */
#include "service/content/build_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/files.h"
#include "core/utf8.h"
#include "service/common/base64.h"
#include "service/common/file_digest.h"
#include "service/content/build_check.h"
#include "service/content/build_manifest.h"
#include "service/content/build_paths.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

// Every regular file below from, as sorted "/"-separated relative paths. Links and
// special files are refused: a build holds plain files only.
std::vector<std::string> listSourceFiles(const fs::path& from)
{
    std::error_code error;
    if (!fs::is_directory(from, error))
        throw BuildError(from.string() + " is not a folder");
    std::vector<std::string> paths;
    std::set<std::string> folded;
    for (fs::recursive_directory_iterator it(from, error), end; it != end; it.increment(error)) {
        if (error)
            throw BuildError(from.string() + ": cannot list: " + error.message());
        // symlink_status does not follow links, so a link to a folder or file reaches the refusal
        // below instead of being listed. Real folders are skipped, so an empty one leaves no entry
        // in the build.
        const fs::file_status status = it->symlink_status();
        const std::string relative = it->path().lexically_relative(from).generic_string();
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            throw BuildError(relative + ": not a plain file (links and special files are not published)");
        if (!isSafeRelativePath(relative))
            throw BuildError(relative + ": a path launchers refuse (UTF-8 names without \\ : or control characters, "
                                        "no blanks around names)");
        // "Data/a.pak" and "data/A.pak" both fold to "data/a.pak", so the second one found is
        // refused.
        if (!folded.insert(foldedPath(relative)).second)
            throw BuildError(relative + ": another file has the same path in other letter case");
        paths.push_back(relative);
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops before its
    // own check. Without this test a partial listing would pass for a complete one.
    if (error)
        throw BuildError(from.string() + ": cannot list: " + error.message());
    // The binary search for the executable in writeBuild relies on this order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool matchesAny(const std::vector<std::string>& globs, const std::string& path)
{
    return std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) { return globMatches(glob, path); });
}

// The previous build, checked with the key that signs this one.
BuildManifest readPrevious(const BuildRequest& request, const fs::path& gameFolder)
{
    // Both folders went through cleanFolder, so a trailing "/" or a relative spelling does not
    // upset the comparison of parents.
    const fs::path clean = cleanFolder(*request.previous);
    if (clean.parent_path() != gameFolder)
        throw BuildError("--previous must be a build of the same game in the same tree: " + gameFolder.string()
                         + "/<version>");
    BuildCheck check = checkSignedManifest(clean, rawPublicKey(request.signingKey));
    if (!check.ok())
        throw BuildError(clean.string() + ": " + (check.problems.empty() ? "unreadable" : check.problems.front()));
    // This compares the version inside the manifest, not the folder's name, because that version
    // is what "src" entries will carry.
    if (check.manifest->version == request.version)
        throw BuildError("--previous is the version being built");
    return std::move(*check.manifest);
}

void copyInto(const fs::path& source, const fs::path& target, std::int64_t expectedSize)
{
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (!error)
        fs::copy_file(source, target, fs::copy_options::none, error);
    if (error)
        throw BuildError(target.string() + ": cannot write: " + error.message());
    // The copy must have the size that was hashed; otherwise the manifest would describe other
    // bytes than the folder holds. A failed size query is refused as well.
    if (std::int64_t(fs::file_size(target, error)) != expectedSize || error)
        throw BuildError(source.string() + " changed while the build was made");
}

// Owns the folder in which a build is assembled and removes it on destruction until moveTo
// succeeds. It cannot be copied, since two owners would both delete the same folder.
class PartialFolder {
public:
    explicit PartialFolder(fs::path path) : m_path(std::move(path))
    {
        std::error_code error;
        // Leftovers of an interrupted run must go first: copyInto refuses to replace an existing
        // file, and stale files would be published with the new build.
        fs::remove_all(m_path, error);
        fs::create_directories(m_path, error);
        if (error)
            throw BuildError(m_path.string() + ": cannot create: " + error.message());
    }
    ~PartialFolder()
    {
        std::error_code error;
        if (!m_kept)
            fs::remove_all(m_path, error);
    }
    PartialFolder(const PartialFolder&) = delete;
    PartialFolder& operator=(const PartialFolder&) = delete;

    const fs::path& path() const { return m_path; }
    void moveTo(const fs::path& target)
    {
        std::error_code error;
        // Source and target are siblings in the game folder, so the whole build appears under its
        // final name in one step.
        fs::rename(m_path, target, error);
        if (error)
            throw BuildError(target.string() + ": cannot put the build in place: " + error.message());
        m_kept = true;
    }

private:
    fs::path m_path;
    bool m_kept = false;
};

void writeText(const fs::path& path, std::string_view bytes)
{
    if (const auto written = writeFileAtomically(path, bytes); !written)
        throw BuildError(path.string() + ": " + written.error);
}

} // namespace

BuildResult writeBuild(const BuildRequest& request)
{
    if (!isSafeName(request.gameId))
        throw BuildError("the game id must be 1 to 64 letters, digits, '.', '-' or '_'");
    if (!isSafeName(request.version))
        throw BuildError("the version must be 1 to 64 letters, digits, '.', '-' or '_'");
    if (request.blockSize < kMinBlockSize || request.blockSize > kMaxBlockSize)
        throw BuildError("the block size must lie between 4096 bytes and 256 MiB");
    if (!request.signingKey)
        throw BuildError("no signing key");
    const fs::path gameFolder = cleanFolder(request.root) / request.gameId;
    const fs::path target = gameFolder / request.version;
    if (fs::exists(target))
        throw BuildError(target.string() + " already exists; a published build is never overwritten");

    const std::vector<std::string> paths = listSourceFiles(request.from);
    // The comparison is exact, letter case included, unlike the glob matching.
    if (request.executable && !std::binary_search(paths.begin(), paths.end(), *request.executable))
        throw BuildError("the executable " + *request.executable + " is not one of the files");
    std::optional<BuildManifest> previous;
    if (request.previous)
        previous = readPrevious(request, gameFolder);
    // The pointers refer to entries of previous->files, so previous must stay unchanged while this
    // map is in use.
    std::map<std::string, const BuildFile*> before;
    if (previous)
        for (const BuildFile& file : previous->files)
            before[file.path] = &file;

    std::vector<DigestJob> jobs;
    for (const std::string& path : paths) {
        std::error_code error;
        const auto size = std::int64_t(fs::file_size(request.from / path, error));
        // With the defaults the limit is 4 * 1048576 = 4194304 bytes; a file of exactly that size
        // gets a block list. A job is added even when the size cannot be read, which keeps the
        // indexes aligned.
        const bool blocks = !error && size >= request.blockListMinBlocks * request.blockSize;
        jobs.push_back({request.from / path, blocks ? request.blockSize : 0});
    }
    const auto outcomes = digestFiles(jobs);

    BuildManifest manifest;
    manifest.slug = request.gameId;
    manifest.version = request.version;
    manifest.executable = request.executable;
    manifest.stateRules = 1;
    PartialFolder partial(gameFolder / ("." + request.version + ".partial"));
    BuildResult result;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!outcomes[i].error.empty())
            throw BuildError(outcomes[i].error);
        const FileDigest& digest = outcomes[i].digest;
        BuildFile file;
        file.path = paths[i];
        file.size = digest.size;
        file.sha256 = digest.sha256;
        if (!digest.blockHashes.empty())
            file.blocks = BuildBlocks{request.blockSize, digest.blockHashes};
        file.state = matchesAny(request.stateGlobs, file.path);
        file.force = matchesAny(request.forceGlobs, file.path);
        const auto old = before.find(file.path);
        // An unchanged file points to the build that really holds it, not merely to the previous
        // one. If 1.0 brought the file and 1.1 took it over with src "1.0", then 1.2 also writes
        // "1.0", so a reader never follows a chain.
        if (old != before.end() && old->second->size == file.size && old->second->sha256 == file.sha256)
            file.src = old->second->src.value_or(previous->version);
        else {
            copyInto(jobs[i].path, partial.path() / "files" / file.path, file.size);
            ++result.copied;
        }
        manifest.totalBytes += file.size;
        manifest.files.push_back(std::move(file));
    }
    // Earlier removals are carried forward, so a path dropped two builds ago is still listed,
    // while one that has come back is left out. Presence is tested on folded paths: renaming
    // "Data/a" to "data/a" must not list "Data/a" as removed, since launchers would take both for
    // the same file.
    if (previous) {
        std::set<std::string> present;
        for (const std::string& path : paths)
            present.insert(foldedPath(path));
        std::set<std::string> removed(previous->removed.begin(), previous->removed.end());
        for (const BuildFile& file : previous->files)
            removed.insert(file.path);
        for (const std::string& path : removed)
            if (!present.contains(foldedPath(path)))
                manifest.removed.push_back(path);
    }

    // The same byte string is written, signed and hashed into the build id; serialising again for
    // any of these could break the match between them.
    const std::string bytes = serialiseBuildManifest(manifest);
    writeText(partial.path() / "manifest.json", bytes);
    writeText(partial.path() / "manifest.sig", encodeBase64(signEd25519(request.signingKey, bytes)) + "\n");
    partial.moveTo(target);
    result.folder = target;
    result.buildId = sha256Hex(bytes);
    result.totalBytes = manifest.totalBytes;
    result.files = paths.size();
    return result;
}

} // namespace cvn::service
