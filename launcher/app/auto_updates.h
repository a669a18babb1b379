#pragma once
// Updates while the player is away. With "Update games automatically" on, whenever the
// launcher is idle (no job, no game running, nothing queued) the next installed game
// whose build is behind the catalogue's gets its update job: one at a time, each game
// at most once per applied catalogue (install/automatic_updates.h has the rules). An
// automatic update that ends without installing its build (cancelled by the player, a
// build that fails verification) is not started again until the catalogue offers
// another version, so that it cannot come back every minute. A game started while such
// an update downloads pauses it, as the player's Pause would, and the update resumes
// once no game runs. Both facts live in the job and its remembered download (automatic,
// pausedForPlay), so an update paused for play before a restart still resumes by
// itself once no game runs, and one running before it still pauses for a game.
//
// It follows the controller's notifications and looks a moment later (a zero-delay
// timer on the controller's clock), so that whatever notified has finished first: a
// completed job has started the next queued game before an automatic update is chosen.

#include "app/launcher_controller.h"
#include "core/clock.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace cvn {

class AutoUpdates {
public:
    explicit AutoUpdates(LauncherController& controller);
    ~AutoUpdates();
    AutoUpdates(const AutoUpdates&) = delete;
    AutoUpdates& operator=(const AutoUpdates&) = delete;

    // Fills services.catalogueApplied and starts following the controller.
    void install();

    // A catalogue was applied: every game may be updated automatically once more.
    void newRound();
    // Pauses or resumes the automatic update for play, or starts the next one when
    // the launcher is idle and the setting is on.
    void check();

private:
    void checkSoon();
    void followOwnJob();

    LauncherController& m_controller;
    LauncherController::ListenerId m_listener = 0;
    TimerHandle m_soon;
    std::set<std::string> m_tried;          // updated automatically since the last catalogue
    std::map<std::string, std::string> m_gaveUp; // game -> catalogue version its update ended without
    std::optional<std::string> m_updating;  // the game of the job this started
    bool m_pausedForPlay = false;
};

} // namespace cvn
