#pragma once
// Folders the player picks for a game in the install and game settings dialogs.

#include <string>
#include <string_view>

namespace cvn {

// The game's folder inside a picked folder: the folder itself when its last segment
// already is the game's folder name (in any case), else the folder name appended.
// So picking "D:\Games" gives "D:\Games\Emberfall" and picking "D:\Games\EMBERFALL"
// keeps it.
std::string gameFolderInPick(std::string_view picked, std::string_view defaultFolderName);

// Folders compare without regard to ASCII case or a trailing separator.
bool sameFolder(std::string_view a, std::string_view b);

} // namespace cvn
