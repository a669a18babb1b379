/*
 * Pure decisions on the values passed in: nothing here starts, pauses or remembers an update, so
 * the caller keeps pausedForPlay and the skipped set between calls.
 */
#include "install/automatic_updates.h"

namespace cvn {

bool idleForAutomaticUpdates(const UpdateIdleState& state)
{
    return state.signedIn && !state.jobExists && !state.gameRunning && state.queueEmpty;
}

std::optional<std::string> nextAutomaticUpdate(const std::vector<GameRecord>& games, const std::set<std::string>& skipped)
{
    for (const GameRecord& game : games)
        if (game.status == GameStatus::update && game.availability == kAvailabilityLive && !skipped.contains(game.id))
            return game.id;
    return std::nullopt;
}

UpdateForPlay automaticUpdateForPlay(bool gameRunning, bool jobRunning, bool pausedForPlay)
{
    if (gameRunning && jobRunning && !pausedForPlay)
        return UpdateForPlay::pause;
    // With a game running and pausedForPlay already set, neither case applies, so a pause is not
    // repeated.
    if (!gameRunning && pausedForPlay)
        return UpdateForPlay::resume;
    return UpdateForPlay::none;
}

} // namespace cvn
