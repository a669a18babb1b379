#pragma once
// Play: the one way a game is started (the Play button, a toast's retry, the queue's
// admission, the end of a download a launch waited for). The pre-launch check first;
// then the game's executable with the session, watched until it exits while the
// application marks the game as running.

#include "catalogue/game_record.h"
#include "launch/launch_pair.h"
#include "launch/play_texts.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// What play asks of the application. All members are set.
struct PlayHost {
    std::function<std::optional<GameRecord>(const std::string& gameId)> findGame;
    // The executable named by the game's install record, relative to its folder ("" when unknown).
    std::function<std::string(const std::string& gameId)> executableOf;
    std::function<std::string(const GameRecord& game)> folderOf;
    std::function<QCoro::Task<std::optional<LaunchPair>>(GameRecord game, std::string folder, int attempt)>
        preLaunchCheck;
    // Marks the game played "Just now", tells the service (nobody waits) and notifies.
    std::function<void(const std::string& gameId)> markPlayed;
    std::function<void(const ToastText& text)> toastError;
    std::function<void(const std::string& line)> log;
    // Sets or clears the running game, reschedules the polling and notifies.
    std::function<void(std::optional<std::string> gameId)> setRunningGame;
    // Minimises the launcher when the player asked for it on launch.
    std::function<void()> afterGameStarted;
};

// Completes when the game has exited or the launch ended otherwise.
QCoro::Task<void> play(PlayHost& host, std::string gameId, int attempt);

} // namespace cvn
