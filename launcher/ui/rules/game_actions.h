#pragma once
// The game page's action area: which of the download panel, the queue panel or a row
// of buttons it shows, the buttons for each status, the play button's label and the
// note line under the row.

#include "catalogue/account_state.h"
#include "catalogue/game_record.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cvn {

enum class ActionArea { downloadPanel, queuePanel, buttons, queuedDownloadPanel };

// The download panel wins over the (play) queue panel, which wins over the panel of a
// game waiting in the download queue, which wins over the buttons.
ActionArea actionArea(bool jobIsThisGame, bool queued, bool downloadQueued = false);

// Variants in PillButton order.
enum class ActionVariant { primary, ghost, quiet, danger };

// What a button does when pressed.
enum class ActionKind { none, play, update, install, notifyMe };

struct ActionButton {
    std::string label;
    std::string icon;
    ActionVariant variant = ActionVariant::primary;
    bool enabled = true;
    ActionKind kind = ActionKind::none;
};

// An invite-only game is playable while the account's invites are unknown or name it.
bool gameAvailable(const GameRecord& game, const std::optional<std::set<std::string>>& invites);

// How far along the play button is; the label follows it.
struct PlayState {
    bool launching = false;            // pressed and not yet settled
    bool running = false;              // this game is the one running
    bool checking = false;             // this game's files are checked before launch
    std::optional<double> checkFraction;
};

// "Play", "Playing…", "Verifying…" or "Checking game files… N%".
std::string playLabel(const PlayState& state);

// The buttons before the gear for a status (the gear always ends the row).
std::vector<ActionButton> actionButtons(const GameRecord& game, bool available, const PlayState& play);

// The note line: the maintenance text, the ban's reason and end joined by " · ", or the
// transient message; red for a banned game, gold otherwise.
struct NoteLine {
    std::string text;
    bool danger = false;
};
NoteLine noteLine(GameStatus status, const std::optional<BanState>& ban, const std::string& transientMessage);

inline constexpr const char* kNotifyMeMessage = "We'll let you know when it goes live.";

} // namespace cvn
