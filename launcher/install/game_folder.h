#pragma once
// Where a game lives on disk.

#include "catalogue/game_record.h"
#include "install/install_store.h"

#include <string>
#include <string_view>

namespace cvn {

// The folder a game gets when the player never chose one: the title split at runs
// of white space, each word capitalised (first letter upper case, the rest lower
// case) and the words joined, so "night harbor tales" becomes "NightHarborTales".
// The name is always one plain folder below the install root: characters that a
// folder name cannot hold or that would lead elsewhere (path separators, ":", "*",
// "?", "\"", "<", ">", "|", control characters) are left out, as are trailing dots,
// and a title that leaves nothing becomes "Game".
std::string defaultFolderName(std::string_view title);

// The folder the player chose for the game (its install record's dir), else the
// install root followed by the default folder name, with native separators.
std::string gameFolder(const GameRecord& game, const InstallStore& installs, std::string_view installRoot);

} // namespace cvn
