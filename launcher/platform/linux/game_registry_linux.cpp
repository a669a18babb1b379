/*
 * Forwards registry calls to a JsonGameRegistry built for each call, so nothing is cached between
 * calls.
 */
#include "platform/game_registry.h"

#include "platform/data_folder.h"
#include "platform/linux/json_game_registry.h"

namespace cvn::platform {
namespace {

// Without a data folder there is no user store: writing returns an error text, removing does
// nothing and reading uses the system file alone.
JsonGameRegistry registry()
{
    const auto folder = dataFolder();
    return JsonGameRegistry(folder ? std::optional(*folder / "game_registry.json") : std::nullopt,
                            {"/etc/CorvaneGames/games.json"});
}

} // namespace

std::string writeGameRegistryEntry(const std::string& gameId, const std::string& folder, const std::string& version)
{
    return registry().write(gameId, folder, version);
}

GameRegistryRead readGameRegistryEntry(const std::string& gameId)
{
    return registry().read(gameId);
}

void deleteGameRegistryEntry(const std::string& gameId)
{
    registry().remove(gameId);
}

} // namespace cvn::platform
