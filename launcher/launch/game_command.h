#pragma once
// How a game is started with its play session: the executable inside the game
// folder, the folder as working folder, and the token as the catalogue says the game
// takes it.

#include "catalogue/game_record.h"
#include "launch/launch_pair.h"
#include "platform/game_process.h"

#include <optional>
#include <string>

namespace cvn {

// The launch of game's executable (relative to folder, "/" or "\" separators) with
// the session: delivery "env" puts the token in the variable sessionEnvName, any
// other delivery adds the two arguments "--session" and the token; "rprof" carries a
// non-empty profile. None when the executable is empty or leaves the folder (an
// absolute or drive-qualified path, a ".." segment): nothing outside the game folder
// is ever started. A variable name that cannot name one variable (empty, or with
// "=" or NUL) is replaced by the usual "SESSION_TOKEN".
std::optional<platform::GameLaunch> gameLaunchFor(const GameRecord& game, const std::string& folder,
                                                  const std::string& executable, const LaunchPair& session);

} // namespace cvn
