#pragma once
// The check that runs when Play is pressed: does the game folder hold exactly the
// build the service wants to run, and is there a play session? It ends in one of
// three ways: the launch pair (the game starts); a download handed over to the
// install job, whose end presses Play again (the pending launch); or a stop with a
// message (or silently, when the queue or a download took the launch over).
//
// Each round asks for a session. When the service wants a newer build, or files on
// disk do not match, the round either adopts the folder as it is (nothing to
// download) and goes round again, or hands over to a download. `attempt` counts the
// update rounds done, so a service that keeps moving the build cannot keep the
// launcher looping: a third "update_required" round stops.

#include "catalogue/game_record.h"
#include "install/download_job.h"
#include "install/stored_manifest.h"
#include "launch/launch_pair.h"
#include "launch/play_texts.h"
#include "launch/session_answer.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// What the check asks of the application. All members are set.
struct LaunchCheckHost {
    // The game whose check runs (none when it ends), for the screens.
    std::function<void(std::optional<std::string> gameId)> setCheckingGame;
    // The folder's client record from the application's cache (nullptr: none).
    std::function<ClientRecord*(const GameRecord& game, const std::string& folder)> clientRecordFor;
    // Saves the folder's cached record now.
    std::function<void(const std::string& folder, const ClientRecord& record)> saveRecord;
    std::function<QCoro::Task<std::optional<SessionAnswer>>(std::string gameId, std::string buildId)> requestSession;
    // The queue's handling of a session answer; true: the queue took the launch over.
    std::function<bool(const std::string& gameId, const std::optional<SessionAnswer>& answer)> handleQueue;
    std::function<void(const GameRecord& game, const std::optional<std::string>& errorCode)> showPlayError;
    // The signed manifest from the service, silently; raises ManifestVerificationError.
    std::function<QCoro::Task<std::optional<FetchedManifest>>(std::string gameId, bool forLaunch)> fetchManifest;
    std::function<StoredManifestReading(const std::string& folder, const std::string& buildId)> readStoredManifest;
    // The one-time check on the cached record; false when it did not run to the end.
    std::function<QCoro::Task<bool>(GameRecord game, std::string folder, Manifest manifest)> oneTimeCheck;
    // A line of the download error log.
    std::function<void(const std::string& line)> log;
    // Error toast; with retryGameId set, its retry action presses Play for that game.
    std::function<void(const ToastText& text, std::optional<std::string> retryGameId)> toastError;
    std::function<void(const ToastText& text)> toastInfo;
    // The game of the install job, none without one.
    std::function<std::optional<std::string>()> jobGameId;
    // Remembers that the download's end presses Play for the game with attempt.
    std::function<void(const std::string& gameId, int attempt)> setPendingLaunch;
    std::function<void()> resumeJobIfPaused;
    std::function<void(const std::string& gameId, HandedOverCheck handedOver)> startJob;
    // Records a folder that already matches the manifest as installed.
    std::function<QCoro::Task<void>(std::string gameId, std::string folder, std::optional<ClientRecord> record,
                                    FetchedManifest fetched, PlanResult plan)>
        adoptVerifiedBuild;
};

// The check for game in folder. host outlives the task.
QCoro::Task<std::optional<LaunchPair>> preLaunchCheck(LaunchCheckHost& host, GameRecord game, std::string folder,
                                                      int attempt);

} // namespace cvn
