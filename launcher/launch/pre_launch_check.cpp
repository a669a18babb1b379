/*
 * Decides in rounds whether a game starts now, downloads first or stops. A round scans the folder
 * against its cached record, asks for a session for the recorded build, and returns the pair early
 * when nothing needs checking. Otherwise it gets a manifest, compares the folder with it, and
 * either adopts the folder and goes round again if needed, or starts a job. An empty result ends
 * the check; where a download follows, the pending launch carries the next attempt number. All
 * effects go through LaunchCheckHost, whose record cache may change during any await.
 */
#include "launch/pre_launch_check.h"

#include "core/clock.h"
#include "install/background_checks.h"
#include "install/manifest_verification.h"

#include <chrono>

namespace cvn {
namespace {

// A session answer this old is not used for a launch after adopting a folder: a fresh
// one is asked for, as the token may be close to its end.
constexpr std::chrono::microseconds kSessionAgeLimit{120'000'000};

// Shared by the two ends where the folder could not be compared: no manifest was found, or the
// comparison threw.
const ToastText kCannotCheck{"Cannot launch", "Couldn't check the game files. Check your connection and try again."};

// Clears the checking game on every way out of the check, an error included.
class CheckingGame {
public:
    CheckingGame(LaunchCheckHost& host, const std::string& gameId) : m_host(host) { m_host.setCheckingGame(gameId); }
    ~CheckingGame() { m_host.setCheckingGame(std::nullopt); }
    // A copy would clear the mark on its own destruction while the check is still running.
    CheckingGame(const CheckingGame&) = delete;
    CheckingGame& operator=(const CheckingGame&) = delete;

private:
    LaunchCheckHost& m_host;
};

// Joins at most 12 paths to keep a log line short; both callers log the full count beside it.
std::string firstPaths(const std::vector<std::string>& paths)
{
    std::string joined;
    for (std::size_t i = 0; i < paths.size() && i < 12; ++i)
        joined += (i ? ", " : "") + paths[i];
    return joined;
}

// An install job is running: one of this game takes the launch over (its end starts
// the game); one of another game blocks the launch unless tolerated. True when the
// launch was taken over.
bool downloadTakesOver(LaunchCheckHost& host, const GameRecord& game, int attempt, bool tolerateOtherGame)
{
    const std::optional<std::string> jobGame = host.jobGameId();
    if (!jobGame)
        return false;
    if (*jobGame == game.id) {
        // Set before the job is resumed, so that the job's end finds the launch waiting. The
        // download counts as an update round, hence attempt + 1: a launch at attempt 0 comes back
        // with 1.
        host.setPendingLaunch(game.id, attempt + 1);
        host.toastInfo({"Updating " + game.title, "The game starts when the download is done."});
        host.resumeJobIfPaused();
        return true;
    }
    if (tolerateOtherGame)
        return false;
    host.toastError({"Download in progress", "Wait for the current download to finish, then press Play."},
                    std::nullopt);
    // True only stops the check here. No pending launch is set, so the player has to press Play
    // again.
    return true;
}

void verificationFailed(LaunchCheckHost& host, const GameRecord& game, const std::string& source)
{
    host.log("launch check " + game.id + ": manifest failed verification (" + source + ")");
    host.toastError({"Cannot launch", "This build failed verification. Try again later."}, game.id);
}

// The folder's record, with the stamps of state files the game rewrote written back;
// the paths of content files that changed go to changed.
QCoro::Task<std::optional<ClientRecord>> recordAfterScan(LaunchCheckHost& host, const GameRecord& game,
                                                         const std::string& folder, std::vector<std::string>& changed)
{
    const ClientRecord* cached = host.clientRecordFor(game, folder);
    if (!cached)
        co_return std::nullopt;
    auto scanning = scanChanges(*cached, folder);
    const ChangeScan scan = co_await scanning;
    // Handed out before the second lookup, so the list can hold paths even when the record has
    // gone meanwhile. In round 0 the caller then still checks the folder.
    changed = scan.toHash;
    ClientRecord* current = host.clientRecordFor(game, folder); // the cache may have moved on meanwhile
    if (!current)
        co_return std::nullopt;
    // Fresh stamps are saved only when no content file changed; otherwise the cached record keeps
    // its old ones.
    if (changed.empty() && !scan.freshStamps.empty()) {
        for (const auto& [path, stamp] : scan.freshStamps) {
            // The current record may differ from the one scanned, so a path it no longer has is
            // skipped and not added.
            if (const auto entry = current->files.find(path); entry != current->files.end())
                entry->second.stamp = stamp;
        }
        host.saveRecord(folder, *current);
    }
    co_return *current;
}

} // namespace

QCoro::Task<std::optional<LaunchPair>> preLaunchCheck(LaunchCheckHost& host, GameRecord game, std::string folder,
                                                      int attempt)
{
    // Lives in the coroutine's frame, so the mark stays set across all awaits and rounds.
    const CheckingGame checking(host, game.id);
    // Only the continue after an adoption reaches the next round; the other paths return.
    for (;; ++attempt) {
        std::vector<std::string> changed;
        auto scanning = recordAfterScan(host, game, folder, changed);
        std::optional<ClientRecord> record = co_await scanning;
        // A record without stateRules cannot take the quick way out in round 0, even if the scan
        // found no change. It goes on to the manifest and the one-time check.
        const bool recordIsOld = record && !record->stateRules;

        auto requesting = host.requestSession(game.id, record ? record->buildId : std::string());
        const std::optional<SessionAnswer> answer = co_await requesting;
        const MonoTime answeredAt = clock().monotonicNow();

        // Must come before the error handling: an answer with queue information only has neither
        // token nor error code and would be shown as a play error below.
        if (host.handleQueue(game.id, answer))
            co_return std::nullopt;
        if (!answer) {
            host.showPlayError(game, std::nullopt);
            co_return std::nullopt;
        }
        const bool hasToken = answer->token.has_value();
        if (!hasToken) {
            if (answer->errorCode != "update_required") {
                host.showPlayError(game, answer->errorCode);
                co_return std::nullopt;
            }
            if (attempt >= 2) {
                host.log("launch " + game.id + ": the server still asks for an update after " +
                         std::to_string(attempt) + " update round(s); stopped");
                host.toastError({"Couldn't start " + game.title,
                                 "The game files keep changing on the server. Try again in a minute."},
                                std::nullopt);
                co_return std::nullopt;
            }
        } else {
            const LaunchPair pair{answer->profile, *answer->token};
            if (changed.empty() && !recordIsOld)
                co_return pair;
            // After an update round, changed files are logged but no longer hold up the launch,
            // since fetching them again could repeat without end. An old record passes here as
            // well.
            if (attempt > 0) {
                if (!changed.empty())
                    host.log("launch check " + game.id + ": " + std::to_string(changed.size()) +
                             " file(s) changed after the update, launching anyway: " + firstPaths(changed));
                co_return pair;
            }
        }

        // Another game's job is tolerated at this point because the folder may turn out to need no
        // download. Once the plan lists files to fetch, the second call below lets it block the
        // launch.
        if (downloadTakesOver(host, game, attempt, true))
            co_return std::nullopt;

        std::optional<FetchedManifest> fetched;
        try {
            auto fetching = host.fetchManifest(game.id, hasToken);
            fetched = co_await fetching;
        } catch (const ManifestVerificationError&) {
            verificationFailed(host, game, "server");
            co_return std::nullopt;
        }
        if (!fetched) {
            // Without a token the service wants another build, so the manifest stored for the
            // recorded build is no substitute. With a token it can stand in for the service's
            // copy.
            if (!hasToken)
                co_return std::nullopt;
            if (record) {
                StoredManifestReading stored = host.readStoredManifest(folder, record->buildId);
                // A broken stored manifest stops the launch with its own message and is not
                // treated as a missing one.
                if (stored.broken) {
                    verificationFailed(host, game, "stored");
                    co_return std::nullopt;
                }
                fetched = std::move(stored.manifest);
            }
            if (!fetched) {
                host.log("launch check " + game.id + ": no manifest (none from the server, none stored for " +
                         (record ? record->buildId : std::string("null")) + ")");
                host.toastError(kCannotCheck, game.id);
                co_return std::nullopt;
            }
        }
        // The mismatch is only logged; the fetched manifest decides what is compared and
        // downloaded.
        if (answer->serverBuildId && *answer->serverBuildId != fetched->buildId)
            host.log("launch " + game.id + ": the session named build " + *answer->serverBuildId +
                     ", the manifest is " + fetched->buildId + " (published in between)");

        if (record) {
            auto checkingOnce = host.oneTimeCheck(game, folder, fetched->manifest);
            if (!co_await checkingOnce) {
                host.toastError({"Cannot launch",
                                 "A game file is in use or can't be read. Close the game and try again."},
                                game.id);
                co_return std::nullopt;
            }
            // The one-time check works on the cached record, so the local copy is taken again. If
            // the cache has no record now, the copy from the scan stays in use.
            if (const ClientRecord* updated = host.clientRecordFor(game, folder))
                record = *updated;
        }

        PlanResult plan;
        try {
            auto checkingRecord = recordCheck(fetched->manifest, record, folder);
            plan = co_await checkingRecord;
        } catch (const std::exception& error) {
            host.log("launch check " + game.id + " failed: " + error.what());
            host.toastError(kCannotCheck, game.id);
            co_return std::nullopt;
        }

        if (plan.toDownload.empty()) {
            auto adopting = host.adoptVerifiedBuild(game.id, folder, record, *fetched, plan);
            co_await adopting;
            // Age is counted from the arrival of the answer, so time spent on the manifest, the
            // comparison and the adoption counts too. At 119 seconds the token is still used; at
            // exactly 120 the loop asks for a new session. After "update_required" there is no
            // token, so another round always follows.
            if (hasToken && clock().monotonicNow() - answeredAt < kSessionAgeLimit)
                co_return LaunchPair{answer->profile, *answer->token};
            continue; // a fresh session for the adopted build
        }

        // Asked again because a job may have started during the awaits since the first call.
        if (downloadTakesOver(host, game, attempt, false))
            co_return std::nullopt;
        const Manifest& manifest = fetched->manifest;
        host.log("launch check " + game.id + " " + manifest.version + ": " + std::to_string(plan.toDownload.size()) +
                 " file(s) to fetch: " + firstPaths(plan.toDownload));
        // Set before startJob(), so that even a job that ends quickly finds the launch to
        // continue.
        host.setPendingLaunch(game.id, attempt + 1);
        // A granted session words the download as a repair, a refused one as an update. Without a
        // record the update text names the version.
        host.toastInfo(hasToken ? repairText(game.title, plan.toDownload.size(), manifest.version)
                                : updateText(game.title, record && record->version == manifest.version,
                                             manifest.version));
        host.startJob(game.id, HandedOverCheck{*fetched, plan});
        co_return std::nullopt;
    }
}

} // namespace cvn
