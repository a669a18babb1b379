#pragma once
// Play as the controller reaches it: the session requests, the queue of a full game,
// the pre-launch check and the game process, wired to the controller's state (the
// checking and running game, the pending launch, the queue, the install job, the
// client records) and its toasts. Fills the controller's `play` and
// `clearPlayQueues` services. Lives as long as the controller.

#include "install/client_record_saver.h"
#include "install/download_error_log.h"
#include "install/manifest_fetch.h"
#include "install/record_upkeep.h"
#include "launch/play.h"
#include "launch/play_queue.h"
#include "launch/play_requests.h"
#include "launch/pre_launch_check.h"

#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;
class LauncherController;

struct PlayWiringParts {
    ApiClient& api;
    SessionCaller withSession;
    const DownloadErrorLog& errorLog;
    ClientRecordSaver& saver;
    std::string manifestKey; // base64 Ed25519 key of signed manifests
};

class PlayWiring {
public:
    PlayWiring(LauncherController& controller, PlayWiringParts parts);
    PlayWiring(const PlayWiring&) = delete;
    PlayWiring& operator=(const PlayWiring&) = delete;

    void install();

    // Play for a game: completes when the game has exited or the launch ended
    // otherwise. A failure nobody expected is logged and shown, never raised.
    QCoro::Task<void> play(std::string gameId, int attempt = 0);
    // The game page's "Leave queue".
    QCoro::Task<void> leaveQueue(std::string gameId);
    // The play-error mapping as a toast (also the manifest fetch's refusals).
    void showPlayError(const std::string& gameId, const std::optional<std::string>& errorCode);

    PlayQueue& queue() { return m_queue; }
    // Plays begun and not yet ended (a check, a start, a running game).
    int playsRunning() const { return m_playsRunning; }
    // The one-time check's progress while a pre-launch check runs one.
    const CheckProgress& checkProgress() const { return m_checkProgress; }

private:
    LaunchCheckHost checkHost();
    PlayHost playHost();
    PlayQueueHost queueHost();
    QCoro::Task<bool> runOneTimeCheck(GameRecord game, std::string folder, Manifest manifest);

    LauncherController& m_controller;
    PlayWiringParts m_parts;
    PlayRequests m_requests;
    ManifestFetchContext m_fetchContext;
    CheckProgress m_checkProgress;
    PlayQueue m_queue;
    LaunchCheckHost m_checkHost;
    PlayHost m_playHost;
    int m_playsRunning = 0;
};

} // namespace cvn
