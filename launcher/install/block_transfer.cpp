// One attempt at a file in blocks: a pre-sized partial file, a journal of the blocks
// already in it, and several requests at once for runs of missing blocks.
#include "core/await_all.h"
#include "core/worker_pool.h"
#include "install/chunk_journal.h"
#include "install/download_error.h"
#include "install/download_messages.h"
#include "install/download_run.h"
#include "install/hash_follower.h"
#include "install/partial_files.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>

namespace cvn {
namespace msg = download_messages;

namespace {

// The journal saves of one file. They run on workers, so that the flush before
// each does not hold up the transfer thread; one at a time, and a save older than
// the one last written is skipped, so the journal never loses a block it had. After
// a save whose flush or write failed no later one is made: a later flush through a
// new handle would not report the write that failed, and its journal would count
// blocks that may not be on the disk. The journal stays as last saved.
struct JournalSaves {
    std::mutex lock;
    std::uint64_t written = 0;
    std::int64_t savedBytes = 0; // bytes of the done blocks in the journal last written
    std::exception_ptr failure;   // the first failed save's error
};

// The blocks of one file and what the block workers share.
struct BlockPlan {
    std::int64_t blockSize = 0;
    std::int64_t blockCount = 0;
    std::vector<bool> done;
    std::vector<std::int64_t> missing;
    std::size_t nextMissing = 0;
    bool fallback = false;
    bool failed = false;
    FileOutcome result = FileOutcome::done;
    std::shared_ptr<JournalSaves> saves = std::make_shared<JournalSaves>();
    std::uint64_t savesIssued = 0;
    HashFollower* follower = nullptr; // hashes the file in order as its blocks arrive

    std::int64_t blockEnd(std::int64_t index, std::int64_t size) const
    {
        return std::min((index + 1) * blockSize, size);
    }
    std::int64_t blockLength(std::int64_t index, std::int64_t size) const
    {
        return blockEnd(index, size) - index * blockSize;
    }
};

ChunkJournal journalOf(const FileJob& job, const BlockPlan& plan)
{
    ChunkJournal journal{job.file.size, plan.blockSize, job.file.sha256, {}};
    for (std::int64_t i = 0; i < plan.blockCount; ++i)
        if (plan.done[static_cast<std::size_t>(i)])
            journal.done.push_back(i);
    return journal;
}

// The partial file's data reaches the disk before a journal that counts it does:
// the blocks done now were written before the flush begins.
QCoro::Task<void> saveJournal(const FileJob& job, BlockPlan& plan)
{
    auto saving = runOnDiskWaitWorker([saves = plan.saves, sequence = ++plan.savesIssued, partial = job.partial,
                                       journal = journalOf(job, plan)] {
        const std::lock_guard hold(saves->lock);
        if (sequence < saves->written || saves->failure)
            return;
        try {
            {
                // Flushes the file the blocks went into: one made anew after it went
                // would hold none of them.
                platform::WritableFile data(partial, platform::WritableFile::Opening::existingOnly);
                data.syncData();
                data.close();
            }
            saveChunkJournal(partial, journal);
        } catch (...) {
            saves->failure = std::current_exception();
            throw;
        }
        saves->written = sequence;
        saves->savedBytes = doneBytes(journal);
    });
    co_await saving;
}

struct JournalSaveState {
    std::exception_ptr failure;
    std::int64_t savedBytes = 0;
};

JournalSaveState lastJournalSave(const BlockPlan& plan)
{
    const std::lock_guard hold(plan.saves->lock);
    return {plan.saves->failure, plan.saves->savedBytes};
}

QCoro::Task<void> saveJournalQuietly(const FileJob& job, BlockPlan& plan)
{
    try {
        auto saving = saveJournal(job, plan);
        co_await saving;
    } catch (...) {
    }
}

// Creates the journal of a fresh transfer, with the blocks the old file still has.
QCoro::Task<void> startJournal(DownloadRun& run, FileJob& job, BlockPlan& plan)
{
    platform::createFolders(job.partial.parent_path());
    // A journal that did not fit goes before the partial file is made anew: after a
    // crash during block reuse it could otherwise pass for this file's journal and
    // count blocks not yet written as done.
    removeQuietly(journalPathFor(job.partial));
    {
        platform::WritableFile partial(job.partial);
        partial.resize(0);
        partial.resize(job.file.size);
        partial.close();
    }
    job.hasher.reset();
    std::error_code ec;
    const auto oldLength = std::filesystem::file_size(job.final, ec);
    if (job.file.blocks && run.inputs.reuseBlocks && !ec && oldLength > 0) {
        run.verifying(job.file.path);
        auto reusing = runOnWorker([reuse = run.inputs.reuseBlocks, oldFile = job.final, partial = job.partial,
                                    size = job.file.size, blocks = *job.file.blocks] {
            return reuse(oldFile, partial, size, blocks);
        });
        const std::vector<std::int64_t> reused = co_await reusing;
        run.currentFile(job.file.path);
        std::int64_t credit = 0;
        for (const std::int64_t index : reused) {
            if (index < 0 || index >= plan.blockCount || plan.done[static_cast<std::size_t>(index)])
                continue;
            plan.done[static_cast<std::size_t>(index)] = true;
            credit += plan.blockLength(index, job.file.size);
        }
        if (credit > 0)
            run.progress.credit(credit);
    }
    auto saving = saveJournal(job, plan);
    co_await saving;
}

// One block worker: takes runs of consecutive missing blocks until none is left or
// the file's transfer has to end.
QCoro::Task<void> blockWorker(DownloadRun& run, FileJob& job, BlockPlan& plan)
{
    const ManifestFile& file = job.file;
    const std::int64_t span = std::max<std::int64_t>(run.tunables.spanBytes / plan.blockSize, 1);
    const int attempts = run.tunables.attempts;
    while (!plan.fallback && !plan.failed && plan.result == FileOutcome::done) {
        if (run.stop.any()) {
            plan.result = run.stopOutcome();
            co_return;
        }
        if (plan.nextMissing >= plan.missing.size())
            co_return;
        std::int64_t first = plan.missing[plan.nextMissing++];
        std::int64_t last = first;
        while (plan.nextMissing < plan.missing.size() && plan.missing[plan.nextMissing] == last + 1
               && last - first + 1 < span)
            last = plan.missing[plan.nextMissing++];

        bool succeeded = false;
        int freeRetries = run.tunables.freeRetries;
        for (int attempt = 1; attempt <= attempts;) {
            if (run.stop.any() || plan.fallback)
                break;
            if (attempt >= 2) {
                auto waiting = run.backOff(attempt);
                if (!co_await waiting)
                    break;
            }
            while (first <= last && plan.done[static_cast<std::size_t>(first)])
                ++first;
            while (last >= first && plan.done[static_cast<std::size_t>(last)])
                --last;
            if (first > last) {
                succeeded = true;
                break;
            }
            const std::int64_t start = first * plan.blockSize;
            const std::int64_t end = plan.blockEnd(last, file.size) - 1;
            const std::int64_t expected = end + 1 - start;
            const std::string label = msg::blockLabel(first, last);

            std::int64_t got = 0;
            std::int64_t credited = 0;
            std::int64_t nextBlock = first;
            int status = 0;
            std::optional<platform::WritableFile> out;
            auto onResponse = [&](const HttpHead& head) {
                status = head.status;
                if (status != 206)
                    return false;
                requireRequestedRange(head, start, end);
                // Made at its full length when the transfer began; if it went since,
                // this block must not start a new file (the blocks before it would be
                // zeros behind a hash taken as they arrived).
                out.emplace(job.partial, platform::WritableFile::Opening::existingOnly);
                return true;
            };
            auto onData = [&](std::string_view piece) {
                if (got + static_cast<std::int64_t>(piece.size()) > expected)
                    throw std::runtime_error("the server sent more than the requested range");
                const std::int64_t at = start + got;
                out->writeAt(at, piece);
                plan.follower->written(at, piece);
                got += static_cast<std::int64_t>(piece.size());
                job.attemptBytes += static_cast<std::int64_t>(piece.size());
                job.uncheckedBytes += static_cast<std::int64_t>(piece.size());
                run.progress.addReceived(static_cast<std::int64_t>(piece.size()));
                while (nextBlock <= last && start + got >= plan.blockEnd(nextBlock, file.size)) {
                    plan.done[static_cast<std::size_t>(nextBlock)] = true;
                    credited += plan.blockLength(nextBlock, file.size);
                    ++nextBlock;
                }
            };

            std::string range = "bytes=" + std::to_string(start) + "-" + std::to_string(end);
            auto fetching = run.fetchInto(file, std::move(range), onResponse, onData, out);
            const std::exception_ptr error = (co_await fetching).error;

            const bool mayRetryFree = got >= run.tunables.freeRetryBytes && freeRetries > 0;
            if (error) {
                run.progress.subtract(got - credited);
                if (isSlowConnectionSignal(error))
                    continue;
                run.problems.record(classifyError(error), msg::blockError(file.path, label, errorText(error), attempt, attempts));
                if (run.problems.fatal()) {
                    plan.failed = true;
                    auto saving = saveJournalQuietly(job, plan);
                    co_await saving;
                    co_return;
                }
                if (mayRetryFree)
                    --freeRetries;
                else
                    ++attempt;
                continue;
            }
            if (status == 0 && run.stop.any())
                break; // stopped before the answer came
            if (status == 200) {
                run.problems.record(DownloadFailure::server, msg::rangeIgnored(file.path));
                plan.fallback = true;
                break;
            }
            if (status != 206) {
                run.problems.record(DownloadFailure::server, msg::blockStatus(file.path, label, status, attempt, attempts));
                ++attempt;
                continue;
            }
            if (run.stop.any()) {
                run.progress.subtract(got - credited);
                break;
            }
            if (got < expected) {
                run.problems.record(DownloadFailure::network, msg::blockShort(file.path, label, got, expected, attempt, attempts));
                run.progress.subtract(got - credited);
                if (mayRetryFree)
                    --freeRetries;
                else
                    ++attempt;
                continue;
            }
            succeeded = true;
            break;
        }

        auto saving = saveJournalQuietly(job, plan);
        co_await saving;
        if (plan.fallback)
            co_return;
        if (run.stop.any()) {
            plan.result = run.stopOutcome();
            co_return;
        }
        if (!succeeded) {
            plan.failed = true;
            co_return;
        }
    }
}

} // namespace

QCoro::Task<FileOutcome> transferBlocks(DownloadRun& run, FileJob& job)
{
    const ManifestFile& file = job.file;
    BlockPlan plan;
    plan.blockSize = file.blocks ? file.blocks->size : run.tunables.defaultBlockSize;
    plan.blockCount = file.size / plan.blockSize + (file.size % plan.blockSize != 0 ? 1 : 0);
    plan.done.assign(static_cast<std::size_t>(plan.blockCount), false);

    const JournalKey key{file.size, plan.blockSize, file.sha256};
    if (const std::optional<ChunkJournal> journal = loadChunkJournal(job.partial, key)) {
        for (const std::int64_t index : journal->done)
            plan.done[static_cast<std::size_t>(index)] = true;
        plan.saves->savedBytes = doneBytes(*journal);
    } else {
        auto starting = startJournal(run, job, plan);
        co_await starting;
    }
    for (std::int64_t i = 0; i < plan.blockCount; ++i)
        if (!plan.done[static_cast<std::size_t>(i)])
            plan.missing.push_back(i);
    if (plan.missing.empty()) {
        removeQuietly(journalPathFor(job.partial));
        co_return FileOutcome::done;
    }

    HashFollower follower(job.hasher, job.partial);
    for (std::int64_t i = 0; i < plan.blockCount; ++i)
        if (plan.done[static_cast<std::size_t>(i)])
            follower.onDisk(i * plan.blockSize, plan.blockEnd(i, file.size));
    plan.follower = &follower;
    auto following = follower.run();
    std::exception_ptr escaped;
    try {
        std::vector<QCoro::Task<void>> workers;
        for (int i = 0; i < run.tunables.blockWorkers; ++i)
            workers.push_back(blockWorker(run, job, plan));
        auto working = awaitAll(workers);
        co_await working;
    } catch (...) {
        escaped = std::current_exception();
    }
    // The hasher comes back from the follower before anything else uses it.
    follower.stop();
    co_await following;
    if (escaped)
        std::rethrow_exception(escaped);

    if (plan.fallback && !run.stop.any()) {
        run.wholeFileSet.insert(file.path);
        removeQuietly(journalPathFor(job.partial));
        removeQuietly(job.partial);
        run.progress.subtract(doneBytes(journalOf(job, plan)));
        job.hasher.reset();
        co_return FileOutcome::fallback;
    }
    if (plan.failed)
        co_return FileOutcome::failed;
    if (const auto [failure, savedBytes] = lastJournalSave(plan); failure) {
        // The next attempt starts from the journal as last saved and fetches the
        // blocks done since then again: they no longer count as received.
        run.progress.subtract(doneBytes(journalOf(job, plan)) - savedBytes);
        run.problems.record(classifyError(failure), msg::fileError(file.path, errorText(failure)));
        co_return FileOutcome::failed;
    }
    if (plan.result != FileOutcome::done)
        co_return plan.result;
    if (run.stop.any())
        co_return run.stopOutcome();
    removeQuietly(journalPathFor(job.partial));
    co_return FileOutcome::done;
}

} // namespace cvn
