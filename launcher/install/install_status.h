#pragma once
// Working out each game's status from what is installed, and laying account bans
// over it. On one catalogue application the order is: initial status from the
// availability, deriveInstallStatus over all games, `installing` for the game of the
// running job, then applyGameBans, so a ban overrides everything else.

#include "catalogue/build_alias_map.h"
#include "catalogue/game_record.h"
#include "install/client_record.h"
#include "install/install_store.h"

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace cvn {

// The client record of a game's folder (game, folder) -> record or none.
using ClientRecordLookup = std::function<std::optional<ClientRecord>(const GameRecord& game, const std::string& folder)>;

// What the status of an installed game depends on. The references outlive the call.
struct InstallStatusInputs {
    const InstallStore& installs;
    const BuildAliasMap& aliases;
    std::string installRoot;         // the installDir setting
    ClientRecordLookup clientRecord; // empty: read the folder's record from disk
};

// For each live game: notInstalled without an installed version; with one but
// without a client record (or the game has no build id), update when the catalogue
// version is newer, else installed; with a client record, installed when its build
// is the catalogue's build (or the alias pair says the two are the same), else
// update. Games that are not live keep their status. A client record whose build id
// is empty counts as none.
void deriveInstallStatus(std::span<GameRecord> games, const InstallStatusInputs& inputs);

// Banned games become `banned`. A game that was banned and is no longer gets its
// status back: maintenance or comingSoon from its availability, else the derived
// install status. Other games are left alone.
void applyGameBans(std::vector<GameRecord>& games, const std::set<std::string>& bannedGameIds,
                   const InstallStatusInputs& inputs);

} // namespace cvn
