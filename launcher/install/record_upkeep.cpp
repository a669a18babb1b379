/*
 * Keeps a client record in step with the files on disk, either by hashing them or by taking a hash
 * the caller already has. The check first collects its candidates, then hashes them one at a time
 * on a worker and writes each result into the record before the next begins, so a stop between
 * files keeps the work done so far. Recording a finished download hashes nothing and does not
 * suspend. Both build a complete new entry and ask the saver to store the record.
 */
#include "install/record_upkeep.h"

#include "core/paths.h"
#include "core/worker_pool.h"
#include "install/file_sha256.h"
#include "install/state_files.h"
#include "platform/file_stamp.h"

#include <filesystem>
#include <vector>

namespace cvn {
namespace {

std::uint64_t newCheckToken()
{
    // Incremented before it is returned, so the first token is 1 and a later check gets a
    // different one.
    static std::uint64_t last = 0;
    return ++last;
}

struct HashedFile {
    bool regular = false;
    std::optional<std::string> stamp;
    std::string sha256; // "" when the file vanished while being read
    std::string error;  // set when it could not be hashed
};

HashedFile stampAndHash(const std::string& fullPath)
{
    HashedFile out;
    out.regular = isRegularFile(fullPath);
    if (!out.regular)
        return out;
    // The stamp is read before the hash: if the file changes during hashing, the entry holds the
    // older stamp and a later comparison can notice the change.
    out.stamp = platform::fileStamp(fullPath);
    try {
        out.sha256 = sha256OfFile(fullPath);
    } catch (const FileHashError& failure) {
        std::error_code ec;
        // A failed hash is an error only while the file still exists or its existence cannot be
        // determined. For a vanished file error stays empty, so the check goes on.
        if (std::filesystem::exists(pathFromUtf8(fullPath), ec) || ec)
            out.error = failure.what();
    }
    return out;
}

} // namespace

QCoro::Task<bool> oneTimeCheck(OneTimeCheckContext context, Manifest manifest)
{
    std::vector<const ManifestFile*> candidates;
    std::int64_t total = 0;
    for (const ManifestFile& file : manifest.files) {
        const ClientFileEntry* entry = findEntry(context.record, file.path);
        // Hashing stores the entry with its state flag false, so a file handled once no longer
        // qualifies in a later check.
        if (entry && !isStateFile(manifest, file) && entryIsState(*entry, file.path)) {
            // These pointers stay valid across the suspensions because the coroutine holds its own
            // copy of the manifest.
            candidates.push_back(&file);
            total += file.size;
        }
    }
    if (candidates.empty())
        co_return true;

    CheckProgress& progress = context.progress;
    const std::uint64_t token = newCheckToken();
    const auto notify = [&] {
        if (progress.notify)
            progress.notify();
    };
    progress.token = token;
    progress.fraction = 0.0;
    notify();

    // Runs however the loop ends, also when an error escapes it.
    const auto finish = [&] {
        // Stores the results of a stopped or failed run too; false asks for a save that is not
        // throttled, unlike those in the loop.
        context.saver.save(context.folder, context.record, false);
        if (progress.token == token) {
            progress.token.reset();
            progress.fraction = 0.0;
            notify();
        }
    };
    bool ranToEnd = true;
    std::int64_t done = 0;
    try {
        for (const ManifestFile* file : candidates) {
            if (context.keepGoing && !context.keepGoing()) {
                ranToEnd = false;
                break;
            }
            // The worker gets its own copy of the path and does not touch the record, which
            // changes only after the co_await.
            auto hashing = runOnWorker([fullPath = fullPathOf(context.folder, file->path)] {
                return stampAndHash(fullPath);
            });
            const HashedFile hashed = co_await hashing;
            if (!hashed.error.empty()) {
                context.errorLog.append("one-time check " + context.gameId + ": could not hash " + file->path + ": " +
                                        hashed.error);
                ranToEnd = false;
                break;
            }
            // A file that is not there keeps its old entry, but its size still counts as done
            // below so the fraction can reach 1.
            if (hashed.regular) {
                putEntry(context.record, file->path, ClientFileEntry{hashed.sha256, hashed.stamp, false});
                context.saver.save(context.folder, context.record, true);
            }
            done += file->size;
            if (progress.token == token) {
                // With sizes 300 and 100 the fraction goes to 0.75, then 1.0. The total is 0 when
                // the candidates are all empty files, which would otherwise divide zero by zero.
                progress.fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
                notify();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    co_return ranToEnd;
}

void recordFile(ClientRecord& record, const std::map<std::string, ClientFileEntry>& verified,
                const Manifest& manifest, const std::string& folder, const std::string& path,
                const std::string& sha256, ClientRecordSaver& saver, const StampReader& readStamp)
{
    const auto planned = verified.find(path);
    const auto recorded = record.files.find(path);
    if (planned != verified.end() && planned->second.sha256 == sha256 && recorded != record.files.end() &&
        recorded->second.sha256 == sha256 && recorded->second.stamp)
        return;
    const std::string lowered = asciiLower(path);
    // A path the manifest does not list is recorded as content.
    bool state = false;
    for (const ManifestFile& file : manifest.files) {
        // Letter case is ignored for ASCII letters, and the first match decides.
        if (asciiLower(file.path) == lowered) {
            state = isStateFile(manifest, file);
            break;
        }
    }
    const std::string fullPath = fullPathOf(folder, path);
    const auto stamp = readStampWith(readStamp, fullPath);
    putEntry(record, path, ClientFileEntry{sha256, stamp, state});
    saver.save(folder, record, true);
}

} // namespace cvn
