#pragma once
// A game's install folder and install size as the install and settings dialogs show
// them.

#include "catalogue/game_record.h"

#include <string>

namespace cvn {

class LauncherController;

// The folder of the game's install record, else the install directory of the settings
// followed by the game's default folder name.
std::string installFolderOf(const LauncherController& controller, const GameRecord& game);

// The install record's size as a size text when known, else the catalogue size:
// "~5.2 GB" when approximate is set (the install dialog), "5.2 GB" otherwise.
std::string catalogueSizeText(const GameRecord& game, bool approximate);
std::string installSizeText(const LauncherController& controller, const GameRecord& game);

} // namespace cvn
