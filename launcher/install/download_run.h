#pragma once
// What one download run shares between its file workers and their transfers: the
// inputs, the callbacks, the request layer, the problems, the progress, and the
// pause and cancel flags. Everything here lives on the transfer thread; the workers
// interleave only at awaits, so nothing is locked. Only StopRequest is touched from
// another thread.

#include "install/download_outcome.h"
#include "install/download_problems.h"
#include "install/download_progress.h"
#include "install/download_tunables.h"
#include "install/manifest.h"
#include "install/placement_groups.h"
#include "install/prefix_hasher.h"
#include "install/download_connections.h"
#include "install/rate_budget.h"
#include "install/stop_request.h"
#include "platform/file_ops.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

// Copies blocks of the file already in the game folder into a fresh partial file
// (block reuse); answers the block indices it copied, ascending. Blocking.
using BlockReuse = std::function<std::vector<std::int64_t>(const std::filesystem::path& oldFile,
                                                           const std::filesystem::path& partial, std::int64_t size,
                                                           const ManifestBlocks& blocks)>;

struct DownloadInputs {
    Manifest manifest;
    std::string gameFolder;
    std::function<std::string(const ManifestFile&)> fileUrl;
    std::map<std::string, std::string> verifiedHashes; // path -> SHA-256 the plan proved
    std::set<std::string> keep;                        // lower-cased paths of state files to keep
    bool trustSizes = false;                           // a file of the right size is taken as right
    // Free bytes of the disk a folder lies on; none when unknown.
    std::function<std::optional<std::int64_t>(const std::string& folder)> freeBytes;
    // None: no reuse (the blocks are all downloaded).
    BlockReuse reuseBlocks;
    // An earlier copy of the game on this machine (the folder a moved game leaves);
    // empty: none. A file there with the manifest's size is copied into the partial
    // folder instead of downloaded, and placed only when the copy's SHA-256 is right;
    // anything missing or wrong there is downloaded. The folder is only read.
    std::string sourceFolder;
    // The download speed limit, read as the run goes (a change applies within a
    // second); none: no limit.
    std::shared_ptr<const DownloadRateLimit> rateLimit;
};

// Every callback runs on the transfer thread; a relay carries them to the interface.
struct DownloadCallbacks {
    std::function<void(const std::string& path, const std::string& sha256)> fileDone;
    std::function<void(std::int64_t received, std::int64_t total, std::int64_t speed)> progress;
    std::function<void(const std::string& message)> warning;
    std::function<void(const std::string& path)> currentFile;
    std::function<void(const std::string& path)> verifying;
    // A file taken from the source folder, checked, before it is placed (its bytes are
    // credited to the progress at the same time, not counted as downloaded).
    std::function<void(const std::string& path, std::int64_t bytes)> copied;
};

struct DownloadRun {
    DownloadRun(DownloadInputs inputs, DownloadCallbacks callbacks, DownloadConnections& connections,
                StopRequest& stop, DownloadTunables tunables);

    // Answers true to read the body, false to refuse it; what it raises ends the
    // fetch with it.
    using OnResponse = std::function<bool(const HttpHead& head)>;
    // Takes one piece of the body; what it raises ends the fetch with it. The next
    // piece is read only after it returned, so a slow disk slows the network read.
    using OnData = std::function<void(std::string_view piece)>;

    void currentFile(const std::string& path) const;
    void verifying(const std::string& path) const;
    // A file that is right in the game folder now: remembered and reported.
    void finish(const ManifestFile& file);
    // The back-off before attempt (>= 2); answers false when pause or cancel ended it.
    QCoro::Task<bool> backOff(int attempt);
    // Fetches the file (a range of it when given) into out, which onResponse opens and
    // onData writes; closes out at the end. Answers what the fetch or the close
    // raised, none when it went through.
    struct FetchEnd {
        std::exception_ptr error;
    };
    QCoro::Task<FetchEnd> fetchInto(const ManifestFile& file, std::optional<std::string> range,
                                    OnResponse onResponse, OnData onData,
                                    std::optional<platform::WritableFile>& out);
    // Whether the file goes as one stream rather than in blocks.
    bool transfersWhole(const ManifestFile& file) const
    {
        return wholeFileSet.count(file.path) || (file.size < tunables.wholeFileLimit && !file.blocks);
    }
    // The result for a stop request (cancel wins over pause).
    FileOutcome stopOutcome() const { return stop.cancel ? FileOutcome::cancelled : FileOutcome::paused; }

    DownloadInputs inputs;
    DownloadCallbacks callbacks;
    DownloadConnections& connections;
    DownloadTunables tunables;
    StopRequest& stop;
    DownloadProblems problems;
    DownloadProgress progress;
    std::map<std::string, std::string> doneHashes;
    std::int64_t discardedBytes = 0;     // received, then thrown away with a file that failed its check
    std::int64_t copiedBytes = 0;        // of files taken from the source folder
    std::set<std::string> failedChecks;  // files whose last check of this run failed
    std::set<std::string> wholeFileSet;
    std::set<std::string> keptExisting;
    std::mt19937_64 random{std::random_device{}()};
    PlacementGroups placements; // finished files move into place in groups

    // The single try of moving a file into place, for moveIntoPlace.
    PlaceStep placeStep()
    {
        return [this](Placement placement) { return placements.place(std::move(placement)); };
    }
};

// One file of the work list while it is worked on.
struct FileJob {
    const ManifestFile& file;
    std::filesystem::path partial;
    std::filesystem::path final;
    bool executable = false;
    std::int64_t attemptBytes = 0; // written in the current attempt
    std::int64_t uncheckedBytes = 0; // received this run and not yet thrown away after a failed check
    PrefixHasher hasher;           // what was written in file order this run
};

// Raises when a 206 answer does not carry exactly first..last (last none: to the
// end of the file): its bytes must not land at the requested offset.
void requireRequestedRange(const HttpHead& head, std::int64_t first, std::optional<std::int64_t> last);

// Transfers of one attempt. Both answer done when partial holds all bytes (not yet
// checked), and record their own problems.
QCoro::Task<FileOutcome> transferWholeFile(DownloadRun& run, FileJob& job);
QCoro::Task<FileOutcome> transferBlocks(DownloadRun& run, FileJob& job);

} // namespace cvn
