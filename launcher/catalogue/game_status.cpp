/*
 * Gives each status a fixed name, which the second function prefixes for display as text.
 */
#include "catalogue/game_status.h"

namespace cvn {

std::string_view gameStatusName(GameStatus status)
{
    // There is no default, so compilers that check enum switches can point out a newly added
    // status. The views refer to literals and never expire.
    switch (status) {
    case GameStatus::notInstalled: return "notInstalled";
    case GameStatus::installing: return "installing";
    case GameStatus::installed: return "installed";
    case GameStatus::update: return "update";
    case GameStatus::maintenance: return "maintenance";
    case GameStatus::comingSoon: return "comingSoon";
    case GameStatus::banned: return "banned";
    }
    return "notInstalled";
}

std::string gameStatusText(GameStatus status)
{
    return "GameStatus." + std::string(gameStatusName(status));
}

} // namespace cvn
