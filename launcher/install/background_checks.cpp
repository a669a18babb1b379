/*
 * Moves the by-value arguments of each function into a lambda, passes it to runOnWorker and awaits
 * the task that comes back, so the work holds its own inputs. The functions share no state in this
 * file. Three of them pass the result on as it is; hashFileInBackground also sorts out why a read
 * failed.
 */
#include "install/background_checks.h"

#include "core/paths.h"
#include "core/worker_pool.h"
#include "install/file_sha256.h"

namespace cvn {

QCoro::Task<PlanResult> recordCheck(Manifest manifest, std::optional<ClientRecord> record, std::string folder,
                                    RecordCheckOptions options)
{
    // The lambda is mutable because checkRecord takes the record by move out of the capture, which
    // leaves it good for one call.
    auto checking = runOnWorker([manifest = std::move(manifest), record = std::move(record),
                                 folder = std::move(folder), options = std::move(options)]() mutable {
        return checkRecord(manifest, std::move(record), folder, options);
    });
    co_return co_await checking;
}

QCoro::Task<ChangeScan> scanChanges(ClientRecord record, std::string folder, StampReader readStamp)
{
    auto scanning = runOnWorker([record = std::move(record), folder = std::move(folder),
                                 readStamp = std::move(readStamp)] { return scanChangesNow(record, folder, readStamp); });
    co_return co_await scanning;
}

QCoro::Task<std::string> hashFileInBackground(std::string fullPath)
{
    auto hashing = runOnWorker([fullPath = std::move(fullPath)]() -> std::string {
        try {
            return sha256OfFile(fullPath);
        } catch (const FileHashError&) {
            std::error_code ec;
            // Only a clear "not there" gives the empty string. When the lookup itself fails, ec is
            // set and the hash error goes on to the caller, so an unreachable file does not pass
            // for a deleted one.
            if (!std::filesystem::exists(pathFromUtf8(fullPath), ec) && !ec)
                return {}; // the file vanished
            throw;
        }
    });
    co_return co_await hashing;
}

QCoro::Task<std::vector<std::int64_t>> reuseBlocksInBackground(std::filesystem::path oldFile,
                                                                std::filesystem::path partialFile,
                                                                std::int64_t newSize, ManifestBlocks blocks)
{
    auto reusing = runOnWorker([oldFile = std::move(oldFile), partialFile = std::move(partialFile), newSize,
                                blocks = std::move(blocks)] { return reuseBlocks(oldFile, partialFile, newSize, blocks); });
    co_return co_await reusing;
}

} // namespace cvn
