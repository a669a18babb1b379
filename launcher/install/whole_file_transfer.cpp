// One attempt at a file as a single stream, continuing a partial file with a range.
#include "core/worker_pool.h"
#include "install/download_error.h"
#include "install/download_messages.h"
#include "install/download_run.h"
#include "install/partial_files.h"
#include "platform/file_ops.h"

#include <memory>
#include <system_error>

namespace cvn {
namespace msg = download_messages;

QCoro::Task<FileOutcome> transferWholeFile(DownloadRun& run, FileJob& job)
{
    const ManifestFile& file = job.file;
    std::int64_t have = fileLength(job.partial).value_or(0);
    if (have == file.size) {
        platform::WritableFile(job.partial).close(); // creates an empty file when missing
        co_return FileOutcome::done;
    }
    if (have > file.size) {
        removeQuietly(job.partial);
        have = 0;
    }
    if (job.hasher.hashedBytes() > have)
        job.hasher.reset();
    if (job.hasher.hashedBytes() < have) { // continued from an earlier attempt or run
        auto hasher = std::make_shared<PrefixHasher>(std::move(job.hasher));
        auto catchingUp = runOnWorker([hasher, partial = job.partial, have] {
            hasher->extendFromFile(partial, have);
            return true;
        });
        co_await catchingUp;
        job.hasher = std::move(*hasher);
    }

    std::optional<platform::WritableFile> out;
    std::int64_t offset = 0;
    int refusedStatus = 0;
    auto onResponse = [&](const HttpHead& head) {
        const int status = head.status;
        if (status != 200 && status != 206) {
            refusedStatus = status;
            return false;
        }
        if (status == 206)
            requireRequestedRange(head, have, std::nullopt);
        if (status == 200 && have > 0) { // the range was ignored: start over
            removeQuietly(job.partial);
            run.progress.subtract(have);
            have = 0;
            job.hasher.reset();
        }
        out.emplace(job.partial);
        offset = out->size();
        return true;
    };
    auto onData = [&](std::string_view piece) {
        out->writeAt(offset, piece);
        job.hasher.written(offset, piece);
        const auto count = static_cast<std::int64_t>(piece.size());
        offset += count;
        job.attemptBytes += count;
        job.uncheckedBytes += count;
        run.progress.addReceived(count);
        // All written: the bytes go to the disk while the file is checked and waits
        // for its group, instead of all during the group's flush.
        if (offset == file.size)
            out->startWriteBack();
    };

    std::optional<std::string> range;
    if (have >= 1)
        range = "bytes=" + std::to_string(have) + "-";
    auto fetching = run.fetchInto(file, std::move(range), onResponse, onData, out);
    const std::exception_ptr error = (co_await fetching).error;
    if (error) {
        if (isSlowConnectionSignal(error))
            co_return FileOutcome::fallback;
        run.problems.record(classifyError(error), msg::fileError(file.path, errorText(error)));
        co_return FileOutcome::failed;
    }
    if (refusedStatus != 0) {
        run.problems.record(DownloadFailure::server, msg::serverStatus(file.path, refusedStatus));
        co_return FileOutcome::failed;
    }
    if (run.stop.any())
        co_return run.stopOutcome();
    const std::int64_t length = fileLength(job.partial).value_or(0);
    if (length < file.size) {
        run.problems.record(DownloadFailure::network, msg::connectionClosed(file.path, length, file.size));
        co_return FileOutcome::failed;
    }
    co_return FileOutcome::done;
}

} // namespace cvn
