/*
 * Brings a game folder to what a manifest lists and judges how the run ended. run() drops files
 * already proved, sorts the rest into m_work and gives that list to the copy workers (if there is
 * a source folder), then to the file workers. These are coroutines on one thread, so the indexes
 * and sets they share need no lock; hashing and copying go to the worker pool. Each file is
 * settled by the cheapest proof that holds, a download coming last, and place() moves it to its
 * final path.
 */
#include "install/block_downloader.h"

#include "core/await_all.h"
#include "core/paths.h"
#include "core/worker_pool.h"
#include "install/chunk_journal.h"
#include "install/disk_space_check.h"
#include "install/download_error.h"
#include "install/download_messages.h"
#include "install/file_placement.h"
#include "install/partial_files.h"
#include "install/source_copy.h"
#include "net/sha256_stream.h"
#include "platform/drive_name.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace cvn {
namespace msg = download_messages;

namespace {

// Gives two spellings of one path the same text: "Bin\Game.exe" and "bin/game.exe" both become
// "bin/game.exe". For comparing only, not for opening files.
std::string comparablePath(std::string_view path)
{
    std::string text = asciiLower(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The SHA-256 of a file on a worker; none when it cannot be read.
QCoro::Task<std::optional<std::string>> hashOnWorker(std::filesystem::path path)
{
    auto hashing = runOnWorker([path = pathToUtf8(path)] { return sha256HexOfFile(path); });
    co_return co_await hashing;
}

} // namespace

// Members are initialised in the order the class declares them, so m_connections must be declared
// before m_run: it reads inputs.rateLimit before inputs is moved away, and m_run is handed the
// finished m_connections.
BlockDownloader::BlockDownloader(DownloadInputs inputs, DownloadCallbacks callbacks, HttpClientOptions trust,
                                 StopRequest& stop, DownloadTunables tunables, ConnectionTunables connectionTunables)
    : m_connections(std::move(trust), m_stopSignal, connectionTunables, inputs.rateLimit),
      m_run(std::move(inputs), std::move(callbacks), m_connections, stop, tunables)
{
}

DownloadResult BlockDownloader::result(DownloadOutcome outcome) const
{
    return DownloadResult{outcome,
                          m_run.problems.failureKind(),
                          m_run.problems.message(),
                          m_run.problems.errorCount(),
                          m_run.progress.bytesThisRun(),
                          m_run.doneHashes,
                          m_run.discardedBytes,
                          m_run.failedChecks,
                          m_run.copiedBytes};
}

void BlockDownloader::requestPause()
{
    // The flag is set before the abort, so that a coroutine woken by its ended request already
    // sees why.
    m_run.stop.pause = true;
    m_stopSignal.abort();
}

void BlockDownloader::requestCancel()
{
    m_run.stop.cancel = true;
    m_stopSignal.abort();
}

QCoro::Task<bool> BlockDownloader::removePartialFolder()
{
    auto removing = cvn::removePartialFolder(partialFolderOf(m_run.inputs.gameFolder), m_run.tunables);
    co_return co_await removing;
}

QCoro::Task<DownloadOutcome> BlockDownloader::run()
{
    const DownloadInputs& inputs = m_run.inputs;
    std::int64_t total = 0;
    for (const ManifestFile& file : inputs.manifest.files) {
        // A proof counts only for the hash the manifest asks for now. Proved files get finish()
        // but no credit(), since their size is not part of total.
        const auto proved = inputs.verifiedHashes.find(file.path);
        if (proved != inputs.verifiedHashes.end() && proved->second == file.sha256) {
            m_run.finish(file);
            continue;
        }
        m_work.push_back(&file);
        total += file.size;
    }
    // Largest first, so that a big file is not begun last and left to one worker alone; equal
    // sizes keep the manifest's order.
    std::stable_sort(m_work.begin(), m_work.end(),
                     [](const ManifestFile* a, const ManifestFile* b) { return a->size > b->size; });
    // keep is searched by the lowered path, while keptExisting holds the manifest's spelling,
    // which later lookups use. A keep file that is missing is not entered and gets installed like
    // the others.
    for (const ManifestFile* file : m_work) {
        std::error_code ec;
        if (inputs.keep.count(asciiLower(file->path))
            && std::filesystem::exists(finalPathOf(inputs.gameFolder, file->path), ec))
            m_run.keptExisting.insert(file->path);
    }

    try {
        platform::createFolders(partialFolderOf(inputs.gameFolder));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        m_run.problems.recordForced(classifyError(error),
                                    msg::cannotCreateDownloadFolder(inputs.gameFolder, errorText(error)));
        co_return DownloadOutcome::failed;
    }

    const std::int64_t present = bytesAlreadyPresent();
    if (!diskHasRoom(present))
        co_return DownloadOutcome::failed;

    // Flags set by another thread before the run began still end its requests.
    if (m_run.stop.any())
        m_stopSignal.abort();
    m_run.progress.start(total, present);
    TimerHandle ticker = clock().periodic(m_run.tunables.speedTick, [this] { m_run.progress.sample(); });
    m_connections.startBalancer();
    // Held until the ticker, the balancer and the client are shut down, so that a run that raises
    // does not leave them working; the ticker's callback uses this object.
    std::exception_ptr escaped;
    try {
        auto working = runFiles();
        co_await working;
    } catch (...) {
        escaped = std::current_exception();
    }
    ticker.cancel();
    m_connections.stopBalancer();
    m_connections.closeClient();
    if (escaped)
        std::rethrow_exception(escaped);

    // The order decides when several hold: cancel outranks a failure, and a failure outranks a
    // pause.
    if (m_run.stop.cancel)
        co_return DownloadOutcome::cancelled;
    if (m_runFailed) {
        m_run.problems.defaultKind(DownloadFailure::network);
        co_return DownloadOutcome::failed;
    }
    if (m_run.stop.pause)
        co_return DownloadOutcome::paused;
    // Runs that ended otherwise have returned above with the folder left in place, so a later run
    // can continue from it. Whether the removal worked does not change the outcome.
    auto removing = removePartialFolder();
    co_await removing;
    if (m_run.callbacks.progress)
        m_run.callbacks.progress(total, total, 0);
    co_return DownloadOutcome::completed;
}

// Kept files are left out because processFile() credits their full size when their turn comes; a
// leftover partial file would count them twice.
std::int64_t BlockDownloader::bytesAlreadyPresent() const
{
    std::int64_t present = 0;
    for (const ManifestFile* file : m_work)
        if (!m_run.keptExisting.count(file->path))
            present += presentBytesOf(*file);
    return present;
}

// With a journal that fits this size, block size and hash, the blocks marked done count, not the
// length: a partial file can be 1000 bytes long with only 300 of them received.
std::int64_t BlockDownloader::presentBytesOf(const ManifestFile& file) const
{
    const std::filesystem::path partial = partialPathOf(m_run.inputs.gameFolder, file.path);
    const std::optional<std::int64_t> length = fileLength(partial);
    if (!length)
        return 0;
    const std::int64_t blockSize = file.blocks ? file.blocks->size : m_run.tunables.defaultBlockSize;
    if (const auto journal = loadChunkJournal(partial, {file.size, blockSize, file.sha256}))
        return doneBytes(*journal);
    // A journal that exists but did not load for this file makes the length meaningless, so
    // nothing counts.
    if (fileLength(journalPathFor(partial)))
        return 0;
    // Without a journal the length is what counts: 700 of 1000 bytes give 700, and 1200 are
    // limited to 1000.
    return std::clamp<std::int64_t>(*length, 0, file.size);
}

// Refuses a run only when the free space is known: without a freeBytes callback, or when it gives
// no answer, the run goes ahead.
bool BlockDownloader::diskHasRoom(std::int64_t alreadyPresent)
{
    const DownloadInputs& inputs = m_run.inputs;
    if (!inputs.freeBytes)
        return true;
    const std::optional<std::int64_t> free = inputs.freeBytes(inputs.gameFolder);
    if (!free)
        return true;
    DiskSpaceNeed need{0, alreadyPresent, m_run.tunables.diskMargin};
    for (const ManifestFile* file : m_work) {
        if (m_run.keptExisting.count(file->path))
            continue;
        // With no proofs at all, a file of the right size is presumed right and needs no room.
        // Once there are proofs, a file still in m_work lacks a matching one, so its size counts.
        if (inputs.verifiedHashes.empty() && fileLength(finalPathOf(inputs.gameFolder, file->path)) == file->size)
            continue;
        need.toDownload += file->size;
    }
    const auto shortfall = diskSpaceShortfall(free, need, platform::driveName(inputs.gameFolder));
    if (!shortfall)
        return true;
    m_run.problems.recordForced(DownloadFailure::diskFull, *shortfall);
    return false;
}

QCoro::Task<DownloadOutcome> BlockDownloader::runFiles()
{
    // Copying ends before the first file worker starts, so m_copied and m_sourceTried are complete
    // when processFile() reads them.
    if (!m_run.inputs.sourceFolder.empty()) {
        auto copying = copyFromSource();
        co_await copying;
    }
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < m_run.tunables.fileWorkers; ++i)
        workers.push_back(fileWorker());
    auto working = awaitAll(workers);
    co_await working;
    // Not a verdict: run() judges by the stop flags and m_runFailed instead.
    co_return DownloadOutcome::completed;
}

QCoro::Task<void> BlockDownloader::copyFromSource()
{
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < std::max(m_run.tunables.copyWorkers, 1); ++i)
        workers.push_back(copyWorker());
    auto working = awaitAll(workers);
    co_await working;
}

QCoro::Task<void> BlockDownloader::copyWorker()
{
    // The index moves on before the first co_await, so no two copy workers take the same file.
    while (!m_run.stop.any() && !m_runFailed && m_nextCopy < m_work.size()) {
        const ManifestFile& file = *m_work[m_nextCopy++];
        // Kept state files stay as they are; a file already of the right size in the
        // game folder is the file workers' to check.
        const bool sized = fileLength(finalPathOf(m_run.inputs.gameFolder, file.path)) == file.size;
        if (m_run.keptExisting.count(file.path) || sized)
            continue;
        FileJob job = jobFor(file);
        // Entered whatever comes of the copy, so that processFile() does not try the source folder
        // a second time.
        m_sourceTried.insert(file.path);
        auto taking = takeFromSource(job);
        const std::optional<FileOutcome> taken = co_await taking;
        if (!taken)
            continue;
        if (*taken == FileOutcome::done) {
            m_copied.insert(file.path);
            continue;
        }
        if (*taken == FileOutcome::failed)
            m_runFailed = true;
        co_return;
    }
}

QCoro::Task<void> BlockDownloader::fileWorker()
{
    while (!m_run.stop.any() && !m_runFailed && m_nextFile < m_work.size()) {
        const std::size_t index = m_nextFile++;
        // Files are prepared in stretches: with partialsAhead 4, the worker that takes index 0
        // covers 0 to 3, and index 4 starts the next stretch.
        if (index >= m_partialsAheadEnd)
            createPartialsAhead(index);
        const ManifestFile& file = *m_work[index];
        m_run.currentFile(file.path);
        auto processing = processFile(file);
        const FileOutcome result = co_await processing;
        if (result == FileOutcome::failed)
            m_runFailed = true;
        if (result != FileOutcome::done)
            co_return;
    }
}

void BlockDownloader::createPartialsAhead(std::size_t from)
{
    // The minimum of 1 keeps the mark moving past from, and the list's end cuts it off: with 10
    // files, from 8 and partialsAhead 4 it becomes 10.
    m_partialsAheadEnd = std::min(m_work.size(), from + std::max<std::size_t>(m_run.tunables.partialsAhead, 1));
    std::vector<std::string_view> paths;
    for (std::size_t i = from; i < m_partialsAheadEnd; ++i) {
        const ManifestFile& file = *m_work[i];
        if (m_run.transfersWhole(file) && !m_run.keptExisting.count(file.path))
            paths.push_back(file.path);
    }
    createPartialsTogether(m_run.inputs.gameFolder, paths);
}

FileJob BlockDownloader::jobFor(const ManifestFile& file) const
{
    const std::string& folder = m_run.inputs.gameFolder;
    return FileJob{file, partialPathOf(folder, file.path), finalPathOf(folder, file.path),
                   !m_run.inputs.manifest.executable.empty()
                       && comparablePath(m_run.inputs.manifest.executable) == comparablePath(file.path),
                   0, 0, PrefixHasher()};
}

QCoro::Task<FileOutcome> BlockDownloader::processFile(const ManifestFile& file)
{
    // takeFromSource() has already credited and placed it; a second credit would count it twice.
    if (m_copied.count(file.path))
        co_return FileOutcome::done;
    FileJob job = jobFor(file);

    if (m_run.keptExisting.count(file.path)) {
        m_run.finish(file);
        m_run.progress.credit(file.size);
        co_return FileOutcome::done;
    }

    // Length alone is enough only with trustSizes. A file that cannot be read gives no hash, which
    // equals nothing, so it is treated like a wrong one.
    if (fileLength(job.final) == file.size) {
        bool right = m_run.inputs.trustSizes;
        if (!right) {
            m_run.verifying(file.path);
            auto hashing = hashOnWorker(job.final);
            right = co_await hashing == file.sha256;
        }
        if (right) {
            m_run.finish(file);
            m_run.progress.credit(file.size);
            m_run.currentFile(file.path);
            co_return FileOutcome::done;
        }
        m_run.currentFile(file.path);
    }

    // A file the game folder has wrong may still be right in the source folder.
    if (!m_sourceTried.count(file.path)) {
        auto taking = takeFromSource(job);
        if (const std::optional<FileOutcome> taken = co_await taking)
            co_return *taken;
    }

    // A full-length partial file without a journal may be complete, for instance when a run ended
    // before placing it, so a hash can save the download.
    if (file.size > 0 && fileLength(job.partial) == file.size && !fileLength(journalPathFor(job.partial))) {
        m_run.verifying(file.path);
        auto hashing = hashOnWorker(job.partial);
        if (co_await hashing == file.sha256) {
            auto placing = place(job);
            co_return co_await placing;
        }
        // The start of the run counted these bytes as present, so they are taken back.
        m_run.progress.subtract(file.size);
        removeQuietly(job.partial);
    }

    auto attempting = attemptTransfers(job);
    co_return co_await attempting;
}

// Answers none when the file has to come from elsewhere, and an outcome when it is settled or its
// worker must end. Comparing sizes first spares copying a file that cannot match.
QCoro::Task<std::optional<FileOutcome>> BlockDownloader::takeFromSource(FileJob& job)
{
    const ManifestFile& file = job.file;
    if (m_run.inputs.sourceFolder.empty() || file.size == 0)
        co_return std::nullopt;
    const std::filesystem::path source = finalPathOf(m_run.inputs.sourceFolder, file.path);
    if (fileLength(source) != file.size)
        co_return std::nullopt;
    m_run.verifying(file.path);
    // The copy replaces whatever partial file an earlier run left (a copy cut short, a
    // download): the journal goes first, so that it can never describe the copy.
    const std::int64_t present = presentBytesOf(file);
    removeQuietly(journalPathFor(job.partial));
    // The stop request outlives the run, and the run awaits the copy.
    auto copying = runOnWorker([source, partial = job.partial, stop = &m_run.stop] {
        return copyAndHash(source, partial, [stop] { return stop->any(); });
    });
    const SourceCopy copy = co_await copying;
    // present had to be read before the journal went, or a full-length partial file would count
    // whole. The copy writes over those bytes: with 300 of 1000 present, progress drops by 300 and
    // a match then credits 1000.
    m_run.progress.subtract(present);
    if (copy.stopped) {
        // The part copied stays in the partial file for the next run to copy again
        // or to continue; it has no journal and is never placed without its check.
        m_run.currentFile(file.path);
        co_return m_run.stopOutcome();
    }
    if (copy.digest != file.sha256) {
        // Damaged or changed in the source folder, or not copied: downloaded instead.
        removeQuietly(job.partial);
        m_run.currentFile(file.path);
        co_return std::nullopt;
    }
    m_run.copiedBytes += file.size;
    if (m_run.callbacks.copied)
        m_run.callbacks.copied(file.path, file.size);
    m_run.progress.credit(file.size);
    auto placing = place(job);
    co_return co_await placing;
}

// The loop header does not advance attempt; each branch decides whether the try counts. With 3
// attempts and 1 free retry, a first failure that received at least freeRetryBytes repeats attempt
// 1, so four transfers can fail before the file does.
QCoro::Task<FileOutcome> BlockDownloader::attemptTransfers(FileJob& job)
{
    const ManifestFile& file = job.file;
    const int attempts = m_run.tunables.attempts;
    int freeRetries = m_run.tunables.freeRetries;
    for (int attempt = 1; attempt <= attempts;) {
        if (m_run.stop.any())
            co_return m_run.stopOutcome();
        if (attempt >= 2) {
            auto waiting = m_run.backOff(attempt);
            if (!co_await waiting)
                co_return m_run.stopOutcome();
        }

        FileOutcome result = FileOutcome::failed;
        std::exception_ptr error;
        try {
            platform::createFolders(job.partial.parent_path());
            // Counted per attempt, so that an earlier attempt's bytes cannot earn a free retry.
            job.attemptBytes = 0;
            auto transfer = m_run.transfersWhole(file) ? transferWholeFile(m_run, job) : transferBlocks(m_run, job);
            result = co_await transfer;
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            m_run.problems.record(classifyError(error), msg::attemptError(file.path, errorText(error), attempt, attempts));
            if (m_run.problems.fatal())
                co_return FileOutcome::failed;
            ++attempt;
            continue;
        }

        switch (result) {
        case FileOutcome::fallback:
            // Costs no attempt: the next pass asks transfersWhole() again and takes the way it
            // then gives.
            continue;
        case FileOutcome::paused:
        case FileOutcome::cancelled:
            co_return result;
        case FileOutcome::failed:
            if (m_run.problems.fatal())
                co_return FileOutcome::failed;
            if (job.attemptBytes >= m_run.tunables.freeRetryBytes && freeRetries > 0)
                --freeRetries;
            else
                ++attempt;
            continue;
        case FileOutcome::done:
            break;
        }

        bool matched = false;
        auto checking = verifyAndPlace(job, matched);
        const FileOutcome placed = co_await checking;
        // matched tells two failures apart: with the right content a failed placement is final, as
        // another download would bring the same bytes; only wrong content is fetched again.
        if (matched) {
            m_run.failedChecks.erase(file.path);
            co_return placed;
        }
        m_run.problems.record(DownloadFailure::integrity, msg::integrityFailed(file.path, attempt, attempts));
        m_run.progress.subtract(fileLength(job.partial).value_or(0));
        // The bytes this run received for the file are thrown away with it: no progress.
        m_run.discardedBytes += std::exchange(job.uncheckedBytes, 0);
        m_run.failedChecks.insert(file.path);
        // The journal first: left alone, it could later pass for the journal of a new
        // partial file of the same length and count its empty blocks as done.
        removeQuietly(journalPathFor(job.partial));
        removeQuietly(job.partial);
        ++attempt;
    }
    co_return FileOutcome::failed;
}

QCoro::Task<FileOutcome> BlockDownloader::verifyAndPlace(FileJob& job, bool& matched)
{
    m_run.verifying(job.file.path);
    // The hasher goes to the worker whole; the file starts a fresh one. A file hashed
    // whole as it arrived (every small file) is finished here: nothing is left to read.
    auto hasher = std::make_shared<PrefixHasher>(std::move(job.hasher));
    job.hasher = PrefixHasher();
    std::optional<std::string> digest;
    if (hasher->covers(job.file.size)) {
        digest = hasher->finish(job.partial);
    } else {
        auto hashing = runOnWorker([hasher, partial = job.partial] { return hasher->finish(partial); });
        digest = co_await hashing;
    }
    // A digest of none equals no string, so it counts as a mismatch.
    matched = digest == job.file.sha256;
    if (!matched)
        co_return FileOutcome::failed;
    auto placing = place(job);
    co_return co_await placing;
}

// Expects job.partial to have passed its hash check, which each caller does first. A stopped or
// failed placement does not reach finish(), so the file is not entered as done.
QCoro::Task<FileOutcome> BlockDownloader::place(FileJob& job)
{
    auto placing = moveIntoPlace({job.partial, job.final, job.executable}, job.file.path, m_run.problems, m_run.stop,
                                 m_run.tunables, m_run.placeStep());
    const FileOutcome placed = co_await placing;
    if (placed == FileOutcome::done)
        m_run.finish(job.file);
    co_return placed;
}

} // namespace cvn
