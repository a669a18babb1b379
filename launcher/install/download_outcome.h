#pragma once
// How a download run ends, why it failed, and how one file of it ended. The names
// returned by the *Name functions are the ones logs and diagnostics records carry.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace cvn {

enum class DownloadOutcome { completed, paused, cancelled, failed };

// diskFull and permission are fatal: once a run has one, later problems do not replace
// it, and the job is not retried on its own (retrying cannot help until the player acts).
enum class DownloadFailure { network, server, integrity, inUse, diskFull, permission };

// One file's result inside a run. fallback: transfer it again (in whole-file mode, or
// after a connection was cut for being slow) without using up an attempt.
enum class FileOutcome { done, failed, fallback, paused, cancelled };

// How a run ended, as its caller sees it afterwards.
struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::failed;
    std::optional<DownloadFailure> failureKind; // network when nothing else was recorded
    std::string message;                        // the last problem
    int errorCount = 0;
    std::int64_t bytesThisRun = 0;                 // from the network
    std::map<std::string, std::string> doneHashes; // path -> SHA-256 of every file right in the folder
    // Of bytesThisRun, the bytes of files that then failed their SHA-256 check: thrown
    // away, so they are no progress.
    std::int64_t bytesDiscarded = 0;
    // The files whose SHA-256 check failed in this run and did not pass at a later
    // attempt.
    std::set<std::string> failedChecks;
    // Bytes of files taken from the source folder by a local copy instead of the network.
    std::int64_t bytesCopied = 0;

    // What the run received and kept (placed, or in partial files the next run continues).
    std::int64_t bytesKept() const { return bytesThisRun - bytesDiscarded; }
};

constexpr bool isFatal(DownloadFailure failure)
{
    return failure == DownloadFailure::diskFull || failure == DownloadFailure::permission;
}

constexpr std::string_view downloadOutcomeName(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::completed: return "completed";
    case DownloadOutcome::paused: return "paused";
    case DownloadOutcome::cancelled: return "cancelled";
    case DownloadOutcome::failed: return "failed";
    }
    return "failed";
}

constexpr std::string_view downloadFailureName(DownloadFailure failure)
{
    switch (failure) {
    case DownloadFailure::network: return "network";
    case DownloadFailure::server: return "server";
    case DownloadFailure::integrity: return "integrity";
    case DownloadFailure::inUse: return "inUse";
    case DownloadFailure::diskFull: return "diskFull";
    case DownloadFailure::permission: return "permission";
    }
    return "network";
}

} // namespace cvn
