#pragma once
// Deleting a game's folder when the game is uninstalled. The folder text comes from
// installs.json or the registry, so it is outside input: the folder is deleted only
// when it is the game's root (install/game_root.h: a plain, existing, non-link folder
// holding the game's executable) and is neither the user's home folder nor a folder
// that holds it. Links inside are removed as links, never followed.

#include <optional>
#include <string>

namespace cvn {

// Deletes folder with everything in it. Answers none when it is gone (or was never
// there), else why it stays. Blocks on the file system: callers run it on a worker.
std::optional<std::string> removeGameFolder(const std::string& folder, const std::string& executable);

} // namespace cvn
