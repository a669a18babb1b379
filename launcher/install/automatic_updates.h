#pragma once
// Updates while the player is away ("Update games automatically"): when the launcher
// updates a game on its own, which game comes next, and what a game started meanwhile
// does to that update. The application (app/auto_updates.h) applies these rules.

#include "catalogue/game_record.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cvn {

// What the launcher is doing, as far as automatic updates care.
struct UpdateIdleState {
    bool signedIn = false;
    bool jobExists = false;    // an install job, running or paused
    bool gameRunning = false;
    bool queueEmpty = true;    // no game waits in the download queue
};

// Automatic updates start only while the launcher is idle: signed in, no job, no game
// running and nobody waiting in the download queue (the queue's games come first).
bool idleForAutomaticUpdates(const UpdateIdleState& state);

// The first game in catalogue order that is installed with a build behind the
// catalogue's (status update), is live, and is not in skipped (the application skips
// games already updated since the last catalogue was applied, and those whose update
// ended without installing the version the catalogue still offers).
std::optional<std::string> nextAutomaticUpdate(const std::vector<GameRecord>& games,
                                               const std::set<std::string>& skipped);

// An automatic update and play: a game that starts while the update downloads pauses
// it; once no game runs any more, an update paused for play resumes. A job the player
// resumed while the game runs is left running.
enum class UpdateForPlay { none, pause, resume };
UpdateForPlay automaticUpdateForPlay(bool gameRunning, bool jobRunning, bool pausedForPlay);

} // namespace cvn
