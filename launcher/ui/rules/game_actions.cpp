/*
 * Turns a game's status, the account's invites and ban, and the play state into plain values for
 * the game page to draw. Nothing is stored between calls, so the caller supplies the current state
 * each time. The answer of gameAvailable fits the available argument of actionButtons, which in
 * turn takes the play button's text from playLabel.
 */
#include "ui/rules/game_actions.h"

#include "net/sign_in_texts.h"

#include <cmath>

namespace cvn {

ActionArea actionArea(bool jobIsThisGame, bool queued, bool downloadQueued)
{
    if (jobIsThisGame)
        return ActionArea::downloadPanel;
    if (queued)
        return ActionArea::queuePanel;
    return downloadQueued ? ActionArea::queuedDownloadPanel : ActionArea::buttons;
}

bool gameAvailable(const GameRecord& game, const std::optional<std::set<std::string>>& invites)
{
    // Unknown invites count as available, while a known but empty set locks an invite-only game.
    // The null test must stay ahead of the lookup.
    return game.access != kAccessInvite || !invites || invites->count(game.id) > 0;
}

std::string playLabel(const PlayState& state)
{
    // Checking is tested first, so its text replaces "Playing…" even while launching is set.
    if (state.checking) {
        if (!state.checkFraction)
            return "Verifying…";
        // Rounding down keeps 100% back until the check is done: 0.999 shows 99%.
        const auto percent = static_cast<long long>(std::floor(*state.checkFraction * 100.0));
        return "Checking game files… " + std::to_string(percent) + "%";
    }
    return state.launching || state.running ? "Playing…" : "Play";
}

std::vector<ActionButton> actionButtons(const GameRecord& game, bool available, const PlayState& play)
{
    using V = ActionVariant;
    switch (game.status) {
    case GameStatus::installed:
        return {{playLabel(play), "play", V::primary, !play.launching && !play.running, ActionKind::play}};
    case GameStatus::update:
        return {{"Update", "download", V::primary, true, ActionKind::update}};
    case GameStatus::maintenance:
        return {{"Under maintenance", "wrench", V::ghost, false, ActionKind::none}};
    case GameStatus::comingSoon:
        return {{"Coming soon", "clock", V::ghost, false, ActionKind::none},
                {"Notify me", "", V::quiet, true, ActionKind::notifyMe}};
    case GameStatus::banned:
        return {{"Banned", "prohibit", V::danger, false, ActionKind::none}};
    // Only these statuses reach the availability test below, so an installed invite-only game
    // keeps its play button without an invite.
    case GameStatus::notInstalled:
    case GameStatus::installing:
        break;
    }
    if (!available)
        return {{"Closed alpha", "lock", V::ghost, false, ActionKind::none}};
    return {{"Install", "download", V::primary, true, ActionKind::install}};
}

NoteLine noteLine(GameStatus status, const std::optional<BanState>& ban, const std::string& transientMessage)
{
    if (status == GameStatus::maintenance)
        return {"Maintenance ends soon. Check back in a bit.", false};
    if (status == GameStatus::banned) {
        std::string text;
        // A banned game without ban details gives an empty text that is still marked as danger.
        if (ban) {
            if (ban->reason)
                text = *ban->reason + " · ";
            text += formatBanUntil(ban->until);
        }
        return {text, true};
    }
    return {transientMessage, false};
}

} // namespace cvn
