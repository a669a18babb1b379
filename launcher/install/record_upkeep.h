#pragma once
// Keeping a game folder's client record current while a job verifies and downloads:
// the one-time check that hashes files older records treated as state files, and the
// entry of every file the downloader completes.

#include "install/client_record.h"
#include "install/client_record_saver.h"
#include "install/download_error_log.h"
#include "install/file_checks.h"
#include "install/manifest.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// The one-time check's progress as the game page shows it. The application keeps one
// for the launcher; token tells which check owns it, so a late finisher never clears
// the progress of a newer check.
struct CheckProgress {
    std::optional<std::uint64_t> token; // none while no one-time check runs
    double fraction = 0.0;
    std::function<void()> notify;       // the screens rebuild
};

// What the one-time check works with. All references outlive the task.
struct OneTimeCheckContext {
    std::string gameId;
    std::string folder;
    ClientRecord& record;
    ClientRecordSaver& saver;
    const DownloadErrorLog& errorLog;
    CheckProgress& progress;
    std::function<bool()> keepGoing; // the job is still current and not paused
};

// Hashes, once, the files the record marks as state files (or that are state files by
// extension) but that the manifest treats as content, so the record check that follows
// has a hash and a stamp for each. Each hash runs on a worker; the job can pause
// between files. Without candidates nothing (not even the progress) changes. Answers
// true when it ran to the end; false when stopped or when a file could not be hashed
// (logged as "one-time check <game>: could not hash <path>: <error>").
QCoro::Task<bool> oneTimeCheck(OneTimeCheckContext context, Manifest manifest);

// Records a file the downloader reports done with its manifest hash, unless the plan
// verified exactly that hash and the record already holds it with a stamp; the entry
// gets the file's fresh stamp and its state flag from the manifest. Saves throttled.
void recordFile(ClientRecord& record, const std::map<std::string, ClientFileEntry>& verified,
                const Manifest& manifest, const std::string& folder, const std::string& path,
                const std::string& sha256, ClientRecordSaver& saver, const StampReader& readStamp = {});

} // namespace cvn
