#pragma once
// Where the launcher keeps its own files, and where games go by default.
//   Windows: %APPDATA%\CorvaneGames; default install folder C:\CorvaneGames.
//   Linux:   $XDG_DATA_HOME/CorvaneGames, else $HOME/.local/share/CorvaneGames;
//            default install folder $HOME/CorvaneGames.

#include <filesystem>
#include <optional>
#include <string>

namespace cvn::platform {

// None when the environment names no place for it (no APPDATA, or neither
// XDG_DATA_HOME nor HOME): settings then work for the run but are never written.
std::optional<std::filesystem::path> dataFolder();

// The default root under which new games are installed (native separators).
std::string defaultInstallDir();

} // namespace cvn::platform
