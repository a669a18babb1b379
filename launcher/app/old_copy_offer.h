#pragma once
// After a moved game's new folder is verified, the folder it came from still holds the
// old copy (the move only read it). This toast offers to delete it. The deletion
// follows the uninstall's rules for a game folder (install/game_folder_removal.h: only
// a real folder holding the game's executable, never the home folder or one holding
// it), and is refused when the game meanwhile lives in that folder again or a job runs
// for it.

#include "app/launcher_controller.h"

#include <string>

namespace cvn {

struct OldCopy {
    std::string gameId;
    std::string title;
    std::string folder;     // the folder the game was moved out of
    std::string executable; // the game's executable there, relative to it
};

// Shows the offer (sticky, key "old-copy:" + game id); its action deletes the old copy
// and says how that went.
void offerOldCopyRemoval(LauncherController& controller, OldCopy copy);

} // namespace cvn
