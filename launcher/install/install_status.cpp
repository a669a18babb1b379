/*
 * Derives a game's status from the install store, the client record in its folder and the alias
 * map, and puts bans on top. Lifting a ban runs the same derivation for that single game.
 */
#include "install/install_status.h"

#include "catalogue/game_availability.h"
#include "core/version_compare.h"
#include "install/client_record_file.h"
#include "install/game_folder.h"

namespace cvn {
namespace {

GameStatus installStatusOf(const GameRecord& game, const InstallStatusInputs& inputs)
{
    const auto installed = inputs.installs.installedVersion(game.id);
    if (!installed)
        return GameStatus::notInstalled;
    std::optional<ClientRecord> record;
    // Only games with a build id get a record looked up, so a record further down implies that
    // game.buildId can be dereferenced.
    if (game.buildId) {
        const std::string folder = gameFolder(game, inputs.installs, inputs.installRoot);
        record = inputs.clientRecord ? inputs.clientRecord(game, folder) : readClientRecord(folder);
        if (record && record->buildId.empty())
            record.reset();
    }
    if (!record)
        return isNewerVersion(game.version, *installed) ? GameStatus::update : GameStatus::installed;
    const auto alias = inputs.aliases.find(game.id);
    // Both halves of the pair must match. With the pair b1/b2, an installed b1 counts as current
    // while the catalogue says b2; once the catalogue moves to b3, the status becomes update.
    const bool aliasMatches = alias != inputs.aliases.end() && record->buildId == alias->second.installedBuildId &&
                              *game.buildId == alias->second.catalogueBuildId;
    return record->buildId == *game.buildId || aliasMatches ? GameStatus::installed : GameStatus::update;
}

} // namespace

void deriveInstallStatus(std::span<GameRecord> games, const InstallStatusInputs& inputs)
{
    for (GameRecord& game : games)
        if (game.availability == kAvailabilityLive)
            game.status = installStatusOf(game, inputs);
}

void applyGameBans(std::vector<GameRecord>& games, const std::set<std::string>& bannedGameIds,
                   const InstallStatusInputs& inputs)
{
    for (GameRecord& game : games) {
        if (bannedGameIds.contains(game.id)) {
            game.status = GameStatus::banned;
        } else if (game.status == GameStatus::banned) {
            // The initial status has to be set first: deriveInstallStatus skips games that are not
            // live, and these would otherwise stay banned.
            game.status = initialStatus(game.availability);
            deriveInstallStatus(std::span(&game, 1), inputs);
        }
    }
}

} // namespace cvn
