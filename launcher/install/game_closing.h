#pragma once
// Before an update replaces a game's files, running copies of the game are ended,
// so that their executables are not locked when the new files move into place.
// The player is told with an information toast and the download error log gets a
// line with the count.

#include "catalogue/game_record.h"
#include "platform/game_processes.h"

#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

struct GameClosingHooks {
    // An information toast (title, text).
    std::function<void(const std::string& title, const std::string& text)> informPlayer;
    // One line for the download error log.
    std::function<void(const std::string& line)> log;
};

// For each executable name that is not empty, in the order given (names are
// relative to folder and may use either slash): when a process started from exactly
// that file runs, tells the player "Closing <title>", ends up to five copies and logs
// "closed <count> running <game id> process(es) for the update: <path>". The
// searching and the waiting run on a worker. Answers how many processes were ended.
QCoro::Task<int> closeGameForUpdate(GameRecord game, std::string folder, std::vector<std::string> names,
                                    GameClosingHooks hooks, platform::TerminationLimits limits = {});

} // namespace cvn
