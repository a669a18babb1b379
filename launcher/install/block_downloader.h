#pragma once
// One download run of an install job: brings every file of a verified manifest into
// the game folder. For each file it first tries not to download at all (the plan
// proved it, it is a kept state file, the file on disk is right, a finished partial
// is right), then transfers it as one stream continued with a range, or in blocks
// recorded in a journal, reusing what the old file still has. Every transferred file
// is checked against its SHA-256, flushed, and only then replaces the old one and is
// reported done. Partial files and journals survive a pause, a cancel, a failure or
// a crash, and the next run of the job continues from them.
//
// A run lives on the transfer thread: it is created there, and run(), the callbacks,
// requestPause() and requestCancel() happen there. The pause and cancel flags belong
// to the caller and may be set from any thread (every loop and wait of the run reads
// them); requestPause()/requestCancel() set them and also end the requests in flight
// at once. The run owns its connections: their balancer runs while files transfer,
// and their client is closed at the end of the run, whatever its outcome.

#include "install/download_outcome.h"
#include "install/download_run.h"

#include <memory>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class BlockDownloader {
public:
    // trust: the authorities the download client accepts (caFile, systemCaBundle).
    BlockDownloader(DownloadInputs inputs, DownloadCallbacks callbacks, HttpClientOptions trust, StopRequest& stop,
                    DownloadTunables tunables = {}, ConnectionTunables connectionTunables = {});

    QCoro::Task<DownloadOutcome> run();
    void requestPause();
    void requestCancel();
    // Deletes the partial folder with its content (also after a cancelled job).
    QCoro::Task<bool> removePartialFolder();

    // After run(): the outcome it answered with why it failed (network when nothing
    // else was recorded), the last problem, how many there were, the bytes that came
    // from the network and the files that are right in the folder.
    DownloadResult result(DownloadOutcome outcome) const;

private:
    QCoro::Task<DownloadOutcome> runFiles();
    // Before the file workers: every file the source folder holds right is copied,
    // copyWorkers at a time.
    QCoro::Task<void> copyFromSource();
    QCoro::Task<void> copyWorker();
    QCoro::Task<void> fileWorker();
    FileJob jobFor(const ManifestFile& file) const;
    // The partial files of the whole-file transfers from the file at index from on, for
    // the next partialsAhead files (DownloadTunables).
    void createPartialsAhead(std::size_t from);
    QCoro::Task<FileOutcome> processFile(const ManifestFile& file);
    // The file copied from the source folder, checked and placed; none when the source
    // has no right copy of it (then it is downloaded).
    QCoro::Task<std::optional<FileOutcome>> takeFromSource(FileJob& job);
    // What bytesAlreadyPresent counts for one file of the work list.
    std::int64_t presentBytesOf(const ManifestFile& file) const;
    QCoro::Task<FileOutcome> attemptTransfers(FileJob& job);
    QCoro::Task<FileOutcome> verifyAndPlace(FileJob& job, bool& matched);
    // Moves the checked partial file into place; a placed file is finished.
    QCoro::Task<FileOutcome> place(FileJob& job);
    std::int64_t bytesAlreadyPresent() const;
    bool diskHasRoom(std::int64_t alreadyPresent);

    AbortSignal m_stopSignal;
    DownloadConnections m_connections;
    DownloadRun m_run;
    std::vector<const ManifestFile*> m_work;
    std::size_t m_nextFile = 0;
    std::size_t m_nextCopy = 0;
    std::set<std::string> m_copied;      // placed from the source folder; the file workers skip them
    std::set<std::string> m_sourceTried; // copied (or tried) from the source folder already
    std::size_t m_partialsAheadEnd = 0; // files before it had their partial files created ahead
    bool m_runFailed = false;
};

} // namespace cvn
