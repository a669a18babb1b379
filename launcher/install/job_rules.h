#pragma once
// The small rules of an install job that do not depend on the controller: how long
// the job waits before retrying a failed pass, when a failure is worth a diagnostics
// record, how often the running job is remembered on disk, how a play request ages,
// and where a file of a build lives on the download server.

#include "core/clock.h"
#include "install/manifest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// The wait before the automatic retry after `failures` consecutive failed passes
// (counted before this one): 10, 30, 60, 120 s, then 300 s for every later retry.
Millis retryDelay(int failures);

// A failed pass that kept more than 1 MiB of what it received made progress: the
// retry waits start again from the shortest. Bytes of a file that failed its check
// were thrown away and are not counted.
bool passMadeProgress(std::int64_t bytesKept);

// The job now waits before its retry after `failures` consecutive failed passes (with
// the one that scheduled the wait): whether that is the longest wait, so the fault has
// come back on every retry since the waits were shortest.
bool retryWaitIsLongest(int failures);

// A file that failed its SHA-256 check on this many passes in a row (passes that did
// not reach its check leave the count as it is) is corrupt where it comes from: the job
// stops until the player retries instead of fetching it again and again.
bool fileKeepsFailingItsCheck(int passesInARow);

// A "retrying" diagnostics record goes out after the first failure of a job and after
// every third one, so a long outage does not flood the service.
bool reportsRetry(int failures);

// A play request made while the game was downloading starts the game when the job
// completes only while it is younger than 30 minutes; after that the player is told
// the game is ready instead.
bool playRequestStillWanted(WallTime requestedAt, WallTime now);

// received ÷ total × 100, within 0…100; 0 while total is 0.
double percentOf(std::int64_t received, std::int64_t total);

// Saving the remembered download while it runs: at most once per 5 whole seconds,
// except when forced (start, pause, interruption).
class ResumeSaveThrottle {
public:
    // True when a save should happen now (and remembers the moment).
    bool allow(MonoTime now, bool forced);

private:
    std::optional<MonoTime> m_last;
};

// Whether two folders are one folder or one lies inside the other, as the disk sees
// them (links resolved, either separator, letter case aside as game folders are
// compared everywhere), not as their texts read.
bool foldersOverlap(const std::string& first, const std::string& second);

// The folder a job copies files from instead of downloading them: where the game is
// installed now, when the job brings it into another folder (a move, an install into a
// chosen folder). None when the game is not installed, or the two folders overlap
// (foldersOverlap): the job would write into the folder it copies from, and the old
// copy offered for removal would hold the game's new folder or be it.
std::optional<std::string> copySourceFolder(const std::optional<std::string>& installedVersion,
                                            const std::string& installedFolder, const std::string& targetFolder);

// The address of one file of a build: base, "/", game id, "/", the file's own build
// folder (src) or else the build's version, "/files/", and the relative path. Path
// segments are percent-encoded (either slash separates them), so a name with spaces
// or other reserved characters reaches the server as the file it names.
std::string fileAddress(std::string_view downloadBase, std::string_view gameId, std::string_view version,
                        const ManifestFile& file);

} // namespace cvn
