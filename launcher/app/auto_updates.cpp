/*
 * Chooses and follows automatic update jobs. Controller notifications and newly applied catalogues
 * lead through checkSoon to check, which first settles what became of its own job, then either
 * steers that job around play or, when idle, starts the next update. m_updating ties these steps
 * together: while it is set, no other update is started.
 */
#include "app/auto_updates.h"

#include "install/automatic_updates.h"

namespace cvn {

AutoUpdates::AutoUpdates(LauncherController& controller) : m_controller(controller) {}

AutoUpdates::~AutoUpdates()
{
    if (m_listener)
        m_controller.removeListener(m_listener);
}

void AutoUpdates::install()
{
    m_controller.services.catalogueApplied = [this] { newRound(); };
    m_listener = m_controller.addListener([this] { checkSoon(); });
}

// m_gaveUp is kept, so a new catalogue offering the same version does not bring an abandoned
// update back.
void AutoUpdates::newRound()
{
    m_tried.clear();
    checkSoon();
}

void AutoUpdates::checkSoon()
{
    // A pending timer is left alone, so a burst of notifications ends in one check.
    if (!m_soon.active())
        m_soon = clock().singleShot(Millis(0), [this] { check(); });
}

void AutoUpdates::check()
{
    LauncherController& c = m_controller;
    // A game still marked update did not get its build, so the version is noted. Having given up
    // on 1.2, it is skipped while the catalogue says 1.2 and is eligible again at 1.3.
    if (m_updating && (!c.currentJob || c.currentJob->gameId != *m_updating)) {
        // Finished, or cancelled, abandoned or replaced by the player.
        if (const GameRecord* game = c.findGame(*m_updating); game && game->status == GameStatus::update)
            m_gaveUp[game->id] = game->version;
        m_updating.reset();
        m_pausedForPlay = false;
    }
    if (!m_updating && c.currentJob && c.currentJob->automatic && c.accessToken) {
        // Ours before a restart: the remembered download says so, and whether a game
        // had paused it, so that it resumes once no game runs as it would have.
        m_updating = c.currentJob->gameId;
        m_pausedForPlay = c.currentJob->pausedForPlay;
    }
    if (m_updating) {
        followOwnJob();
        return;
    }
    const UpdateIdleState state{c.accessToken.has_value(), c.currentJob.has_value(), c.runningGameId.has_value(),
                                c.downloadQueue.queue().empty()};
    if (!c.settings.autoUpdate || !idleForAutomaticUpdates(state) || !c.services.startJob)
        return;
    std::set<std::string> skipped = m_tried;
    for (const auto& [gameId, version] : m_gaveUp)
        if (const GameRecord* game = c.findGame(gameId); game && game->version == version)
            skipped.insert(gameId);
    const std::optional<std::string> next = nextAutomaticUpdate(c.games, skipped);
    if (!next)
        return;
    // Noted before the start, so a refused job is not tried again at the next notification but
    // waits for a new catalogue.
    m_tried.insert(*next);
    const GameRecord* game = c.findGame(*next);
    c.services.startJob(*next, std::nullopt, true, std::nullopt);
    // The current job, not an answer from startJob, tells whether the start took effect.
    if (!c.currentJob || c.currentJob->gameId != *next)
        return; // refused (a toast says why) or queued behind another process
    m_updating = *next;
    c.currentJob->automatic = true;
    c.toastInfo("Updating " + game->title,
                "Version " + game->version + " is out and downloads now. Starting a game pauses it.");
}

void AutoUpdates::followOwnJob()
{
    LauncherController& c = m_controller;
    const DownloadJob& job = *c.currentJob;
    // m_pausedForPlay tells a pause made here from the player's own.
    switch (automaticUpdateForPlay(c.runningGameId.has_value(), !job.paused, m_pausedForPlay)) {
    case UpdateForPlay::pause:
        // Both flags are set before the toggle, so that whatever the pause saves or notifies finds
        // them in place.
        m_pausedForPlay = true;
        c.currentJob->pausedForPlay = true; // remembered with the pause
        if (c.services.togglePause)
            c.services.togglePause();
        break;
    case UpdateForPlay::resume:
        m_pausedForPlay = false;
        if (c.services.resumeJobIfPaused)
            c.services.resumeJobIfPaused();
        break;
    case UpdateForPlay::none:
        break;
    }
}

} // namespace cvn
