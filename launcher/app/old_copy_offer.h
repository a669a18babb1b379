#pragma once
// After a moved game's new folder is verified, the folder it came from still holds the
// old copy (the move only read it). This toast offers to delete it. The deletion
// follows the uninstall's rules for a game folder (install/game_folder_removal.h: only
// a real folder holding the game's executable, never the home folder or one holding
// it). Right before it starts, it is refused with its reason when the game meanwhile
// lives in that folder again, is no longer installed, its folder no longer holds it, a
// job runs for it, or another game is installed or downloading inside or around the
// old folder. The toast stays up; a press while the removal runs does nothing.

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
