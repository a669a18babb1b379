#pragma once
// Where installed games are recorded for other programs (and for a reinstalled
// launcher) to find, one entry per game id with its folder and version.
//   Windows: the registry key "Software\Corvane Games\Games\<id>" in the 64-bit view,
//            values "InstallPath" and "Version" (REG_SZ), written under HKCU with the
//            "reg" tool; reading also looks under HKLM.
//   Linux:   a per-user JSON store, game_registry.json in the data folder, and a
//            read-only system-wide one, /etc/CorvaneGames/games.json (the HKLM of
//            Linux), both an object of id -> {"InstallPath": …, "Version": …}.
// These calls block (Windows runs child processes): the launcher runs them on a worker.

#include <optional>
#include <string>
#include <vector>

namespace cvn::platform {

struct GameRegistryEntry {
    std::string installPath; // never empty
    std::optional<std::string> version;
    bool operator==(const GameRegistryEntry&) const = default;
};

struct GameRegistryRead {
    std::optional<GameRegistryEntry> entry;
    std::vector<std::string> failures; // one per place that could not be read
};

// Records folder and version for the game. Answers an error text when the entry
// could not be written (Windows: "reg" could not be started; its exit code is not
// examined); empty on success.
std::string writeGameRegistryEntry(const std::string& gameId, const std::string& folder, const std::string& version);

// The first entry with a non-empty install path, per-user before system-wide.
// Windows reads what "reg query" prints in the OEM code page; a character that code
// page cannot show arrives as '?', which no Windows path holds, so such a path is
// reported as a failure of its hive instead of naming some other folder.
GameRegistryRead readGameRegistryEntry(const std::string& gameId);

// Deletes the per-user entry; every failure is ignored.
void deleteGameRegistryEntry(const std::string& gameId);

} // namespace cvn::platform
