/*
 * Holds the launcher's shared state (games, session, settings, running game, bans) and drives the
 * background work that keeps it fresh. Work is reached through optional services and hooks, each
 * tested before it is called, so a controller with none filled in still runs. Boot loads the
 * catalogue and restores the session side by side; signing in starts the feed timer, which re-arms
 * itself after each refresh for as long as an access token exists. Window focus and the running
 * game choose between full and account-only refreshes. Observers hear of changes through notify().
 */
#include "app/launcher_controller.h"

#include "install/download_limit.h"

#include "app/host_resolver.h"
#include "core/build_settings.h"
#include "core/debug_log.h"
#include "core/paths.h"
#include "install/game_folder.h"

#include <algorithm>

namespace cvn {

LauncherController::LauncherController(std::vector<GameRecord> initialGames, InstallStore store,
                                       std::optional<std::filesystem::path> dataFolder)
    : games(std::move(initialGames))
    , installStore(std::move(store))
    , rememberedDownload(ResumeStore::load(dataFolder))
    , downloadQueue(DownloadQueueStore::load(dataFolder))
    , random(std::random_device{}())
{
    // The store that comes back with the settings is kept because updateSettings() writes through
    // it. The rate limit is set here as well, so a saved limit holds before any setting is
    // changed.
    LoadedSettings loaded = loadSettings(dataFolder);
    settings = std::move(loaded.settings);
    settingsStore = std::move(loaded.store);
    downloadRate->set(downloadLimitBytesPerSecond(settings.downloadLimit));
}

LauncherController::~LauncherController() = default;

// --- Observation -------------------------------------------------------------------

LauncherController::ListenerId LauncherController::addListener(std::function<void()> listener)
{
    // Ids only count up, so the id of a removed listener is not handed out again and a late
    // removeListener() cannot hit a newer one.
    const ListenerId id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void LauncherController::removeListener(ListenerId id)
{
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void LauncherController::notify()
{
    // A listener may add or remove listeners while being notified: walk a copy.
    const auto listeners = m_listeners;
    // Because of the copy, a listener removed during this round is still called once more, and one
    // added now is first called in the next round. What a listener captures must therefore outlive
    // the round.
    for (const auto& [id, listener] : listeners)
        listener();
    emit changed();
}

// --- Boot load and the catalogue retry schedule ---------------------------------------

QCoro::Task<void> LauncherController::bootLoad()
{
    // QCoro tasks start running when they are created, so both loads are under way before the
    // first co_await. A slow catalogue does not hold back the session.
    auto catalogue = loadCatalogueAtBoot();
    auto session = restoreSessionAtBoot();
    co_await catalogue;
    co_await session;
}

QCoro::Task<void> LauncherController::loadCatalogueAtBoot()
{
    appendCatalogueLog("boot: launcher " + launcherVersion());
    if (services.deleteOldCatalogueCache)
        services.deleteOldCatalogueCache();

    CatalogueFetch fetched;
    if (services.fetchCatalogue)
        fetched = co_await services.fetchCatalogue();
    else
        fetched.error = "catalogue service unavailable";
    if (fetched.games) {
        if (services.applyCatalogue)
            services.applyCatalogue(std::move(*fetched.games));
        (void)reattachRunningGame(); // follows a running game for as long as it runs
    } else {
        debugOutput("catalogue: initial load failed (" + fetched.error + ")");
    }
    // Tests the list rather than the fetch: a failed fetch, an empty answer and a missing
    // applyCatalogue all leave it empty and start the retries.
    if (games.empty())
        scheduleCatalogueRetry(0);
    (void)refreshPlayerCountsQuietly(); // background refresh; the timer keeps them fresh
    startCountsTimer();
}

QCoro::Task<void> LauncherController::restoreSessionAtBoot()
{
    if (services.restoreSession)
        co_await services.restoreSession();
}

// Each failed attempt schedules the next with attempt + 1, and the chain ends once a reload
// reports true or games are present.
void LauncherController::scheduleCatalogueRetry(int attempt)
{
    if (!games.empty())
        return;
    catalogueUnavailable = true;
    notify();
    const auto& delays = timings.catalogueRetryDelays;
    // The last delay repeats for good. With three delays, attempts 0, 1 and 2 use indexes 0, 1 and
    // 2, and attempt 5 is clamped to 2.
    const auto index = static_cast<std::size_t>(std::clamp(attempt, 0, static_cast<int>(delays.size()) - 1));
    catalogueRetryTimer = clock().singleShot(delays[index], [this, attempt] {
        QCoro::connect(reloadCatalogue(), this, [this, attempt](bool loaded) {
            if (!loaded)
                scheduleCatalogueRetry(attempt + 1);
        });
    });
}

// True means that there is no need to try again, which includes finding games already present. A
// fetched but empty catalogue counts as a failure and is not applied.
QCoro::Task<bool> LauncherController::reloadCatalogue()
{
    if (!games.empty())
        co_return true;
    if (!services.fetchCatalogue)
        co_return false;
    CatalogueFetch fetched = co_await services.fetchCatalogue();
    if (!fetched.games || fetched.games->empty())
        co_return false;
    // Drops a retry that is still pending when the reload was started by something other than the
    // timer.
    catalogueRetryTimer.cancel();
    if (services.applyCatalogue)
        services.applyCatalogue(std::move(*fetched.games));
    (void)reattachRunningGame(); // follows a running game for as long as it runs
    (void)refreshPlayerCountsQuietly();
    co_return true;
}

void LauncherController::startCountsTimer()
{
    if (countsTimer.active())
        return;
    // The timer keeps ticking while the window is inactive or a game runs; those ticks just do
    // nothing, so polling picks up again without a restart.
    countsTimer = clock().periodic(timings.countsPeriod, [this] {
        if (windowActive && !runningGameId)
            (void)refreshPlayerCountsQuietly(); // a failed poll keeps the old counts
    });
}

QCoro::Task<void> LauncherController::refreshPlayerCountsQuietly()
{
    if (services.refreshPlayerCounts)
        co_await services.refreshPlayerCounts();
}

// --- Feeds -----------------------------------------------------------------------------

void LauncherController::scheduleFeeds()
{
    // Cancelling first keeps a single feed timer, although sign-in, activity changes and a
    // finished refresh may all call this.
    feedTimer.cancel();
    const bool idle = !windowActive || runningGameId.has_value();
    const int jitter = idle ? timings.feedIdleJitterSeconds : timings.feedActiveJitterSeconds;
    // Both ends are included: a jitter of 30 adds 0 to 30 whole seconds to the base, which spreads
    // the requests of many launchers.
    std::uniform_int_distribution<int> extraSeconds(0, jitter);
    const Millis delay = (idle ? timings.feedIdleBase : timings.feedActiveBase) + std::chrono::seconds(extraSeconds(random));
    feedTimer = clock().singleShot(delay, [this] {
        // Activity is looked at again when the timer fires. The next round is armed only after
        // this refresh has ended, so timer-driven refreshes do not pile up, and a sign-out during
        // the refresh ends the cycle through the accessToken test.
        auto refresh = (!windowActive || runningGameId) ? refreshAccountStateOnly() : refreshAll();
        QCoro::connect(std::move(refresh), this, [this] {
            if (accessToken)
                scheduleFeeds();
        });
    });
}

QCoro::Task<void> LauncherController::refreshAccountStateOnly()
{
    if (services.refreshAccountState)
        co_await services.refreshAccountState();
}

QCoro::Task<void> LauncherController::refreshAll()
{
    if (!accessToken)
        co_return;
    // Set before the first await, so quick focus changes see a recent refresh and do not start
    // another while this one is still waiting.
    lastFullRefresh = clock().now();
    if (services.fetchCatalogue) {
        // The steps run one after another and a failed one does not stop the rest: a failed
        // catalogue fetch is logged and the old games stay, and missing notifications leave the
        // old list in place.
        CatalogueFetch fetched = co_await services.fetchCatalogue();
        if (fetched.games && services.applyCatalogue)
            services.applyCatalogue(std::move(*fetched.games));
        else if (!fetched.games)
            appendCatalogueLog("poll: " + (services.sanitiseError ? services.sanitiseError(fetched.error) : fetched.error));
    }
    co_await refreshAccountStateOnly();
    if (services.fetchNotices) {
        if (auto notices = co_await services.fetchNotices()) {
            for (const NoticeMessage& notice : *notices)
                if (hooks.showNotice)
                    hooks.showNotice(notice);
        }
    }
    if (services.fetchNotifications) {
        if (auto list = co_await services.fetchNotifications())
            notifications = std::move(*list);
    }
    notify();
}

void LauncherController::startFeedPolling()
{
    feedTimer.cancel();
    if (!accessToken)
        return;
    (void)refreshAll(); // runs in the background; the feed timer follows
    scheduleFeeds();
}

void LauncherController::completeSignIn(const std::string& displayName, const std::string& encryptionKeyValue,
                                        const std::optional<std::string>& refreshTokenValue,
                                        const std::string& signingKeyValue, const std::string& accessTokenValue)
{
    // The session fields must be filled before the calls below, since startFeedPolling() returns
    // at once without an access token.
    user = UserState{true, displayName};
    accessToken = accessTokenValue;
    signingKey = signingKeyValue;
    encryptionKey = encryptionKeyValue;
    refreshToken = refreshTokenValue;
    startFeedPolling();
    if (services.resumeRememberedDownload)
        services.resumeRememberedDownload();
    if (services.adoptInstalledGames)
        services.adoptInstalledGames();
    notify();
}

void LauncherController::signOut()
{
    // A refresh already waiting is not stopped by this, but it finds no access token when it ends
    // and does not arm the timer again.
    feedTimer.cancel();
    queueTimers.clear();
    queuePollsInFlight.clear();
    if (services.clearPlayQueues)
        services.clearPlayQueues();
    user = UserState{};
    // Runs while the tokens are still set; they are cleared only afterwards.
    if (services.endActiveJob)
        services.endActiveJob();
    accessToken.reset();
    refreshToken.reset();
    signingKey.reset();
    encryptionKey.reset();
    missionProgress.clear();
    notifications.clear();
    gameBans.clear();
    accountBan.reset();
    invites.reset();
    // Resetting the ban bookkeeping makes the next account start afresh: its account ban is shown,
    // and its first list of game bans is taken in silently.
    accountBanShown = false;
    gameBansSeen = false;
    announcedGameBans.clear();
    if (hooks.signOutCleanup)
        hooks.signOutCleanup(); // starts the vault and service clean-up; nobody waits for it
    notify();
}

void LauncherController::setWindowActive(bool active)
{
    // Repeated reports of the same state must not pass, because onActivityChanged() restarts the
    // feed timer and could keep pushing the next refresh back.
    if (windowActive == active)
        return;
    windowActive = active;
    onActivityChanged();
}

void LauncherController::onActivityChanged()
{
    if (!accessToken)
        return;
    // The comparison is strict: with a limit of 60, a refresh 60 whole seconds old is left alone
    // and one 61 seconds old is repeated.
    if (windowActive && !runningGameId
        && wholeSecondsBetween(lastFullRefresh, clock().now()) > timings.fullRefreshAfterSeconds) {
        (void)refreshAll();                 // both run in the background
        (void)refreshPlayerCountsQuietly();
    }
    // Re-arms even when nothing was refreshed, so that the delay matches the new idle or active
    // state.
    scheduleFeeds();
}

void LauncherController::announceBans()
{
    if (accountBan && !accountBanShown) {
        accountBanShown = true;
        if (hooks.showAccountBan)
            hooks.showAccountBan(*accountBan);
    }
    // The first list after sign-in only sets the baseline. If it holds A, nothing is shown; a
    // later list of A and B shows a toast for B alone.
    if (gameBansSeen) {
        for (const auto& [gameId, ban] : gameBans) {
            if (announcedGameBans.contains(gameId))
                continue;
            const GameRecord* game = findGame(gameId);
            Toast toast;
            toast.kind = "error";
            toast.title = "You've been banned from " + (game ? game->title : gameId);
            toast.message = ban.reason;
            showToast(toast);
        }
    }
    gameBansSeen = true;
    // Rebuilt from the current list instead of added to, so a ban that was lifted and later
    // returns is announced again.
    announcedGameBans.clear();
    for (const auto& [gameId, ban] : gameBans)
        announcedGameBans.insert(gameId);
}

// --- Re-attachment to a running game ------------------------------------------------------

std::optional<std::string> LauncherController::executablePathOf(const GameRecord& game) const
{
    const InstallRecord* record = installStore.find(game.id);
    if (!record || record->executable.empty())
        return std::nullopt;
    return toNativeSeparators(joinNative(gameFolder(game, installStore, settings.installDir), record->executable));
}

QCoro::Task<void> LauncherController::reattachRunningGame()
{
    if (!services.findRunningProcess)
        co_return;
    for (const GameRecord& game : games) {
        if (runningGameId)
            co_return;
        const auto path = executablePathOf(game);
        if (!path)
            continue;
        const auto process = services.findRunningProcess(*path);
        if (!process)
            continue;
        const std::string gameId = game.id; // the list may be replaced while we wait
        // Set before the wait, so the feeds go idle and the player counts pause while the game
        // runs.
        runningGameId = gameId;
        onActivityChanged();
        notify();
        if (services.waitForProcessEnd)
            co_await services.waitForProcessEnd(*process);
        // The running game may have changed during the wait; only the entry made here is cleared.
        if (runningGameId == gameId) {
            runningGameId.reset();
            onActivityChanged();
            notify();
        }
        // Leaving here also keeps the loop from going on over a list that may have been replaced
        // during the wait. At most one game is followed per call.
        co_return;
    }
}

// --- Connectivity ------------------------------------------------------------------------

void LauncherController::startConnectivityWatch(HostResolver& resolver, std::string probeHost)
{
    if (connectivityTimer.active())
        return;
    // Only the address is kept, so the resolver must live for as long as probes can run.
    m_resolver = &resolver;
    m_probeHost = std::move(probeHost);
    connectivityTimer = clock().periodic(timings.connectivityPeriod, [this] {
        // A probe is limited to less than the period, so probes do not overlap;
        // the guard keeps it so when the limits are tuned.
        if (!m_probing)
            (void)checkConnectivity();
    });
}

QCoro::Task<void> LauncherController::checkConnectivity()
{
    if (!m_resolver)
        co_return;
    m_probing = true;
    const bool reachable = co_await m_resolver->resolves(m_probeHost, timings.connectivityProbeLimit);
    m_probing = false;
    // Only a change of state goes further; otherwise each probe would repeat the toast.
    if (reachable == online)
        co_return;
    online = reachable;
    if (online) {
        dismissToast("offline");
        // Downloads are resumed only with a session, whereas the toast appears signed in or not.
        if (accessToken && services.resumeInterruptedDownload)
            services.resumeInterruptedDownload();
        toastSuccess("Connection restored", "You're back online.");
    } else {
        showToast(offlineBanner());
    }
}

// --- Settings ------------------------------------------------------------------------------

bool LauncherController::updateSettings(const std::function<void(Settings&)>& change)
{
    // The change takes effect in memory and on the download rate before saving, and stays in
    // effect when saving fails. The result tells the caller only whether it was stored.
    change(settings);
    downloadRate->set(downloadLimitBytesPerSecond(settings.downloadLimit));
    const bool saved = saveSettings(settingsStore, settings);
    if (hooks.onSettingsChanged)
        hooks.onSettingsChanged(settings);
    notify();
    return saved;
}

// --- Lookups and toasts ----------------------------------------------------------------------

const GameRecord* LauncherController::findGame(const std::string& id) const
{
    // The pointer leads into the games list, so look the game up again by id after an await
    // instead of keeping it.
    auto it = std::find_if(games.begin(), games.end(), [&](const GameRecord& g) { return g.id == id; });
    return it == games.end() ? nullptr : &*it;
}

GameRecord* LauncherController::findGame(const std::string& id)
{
    auto it = std::find_if(games.begin(), games.end(), [&](const GameRecord& g) { return g.id == id; });
    return it == games.end() ? nullptr : &*it;
}

void LauncherController::showToast(const Toast& toast)
{
    if (hooks.showToast)
        hooks.showToast(toast);
}

void LauncherController::toastSuccess(const std::string& title, const std::string& message)
{
    showToast(Toast{"success", title, message, false, true, std::nullopt, {}});
}

void LauncherController::toastError(const std::string& title, const std::string& message, std::function<void()> action)
{
    showToast(Toast{"error", title, message, false, true, std::nullopt, std::move(action)});
}

void LauncherController::toastInfo(const std::string& title, std::optional<std::string> message)
{
    showToast(Toast{"info", title, std::move(message), false, true, std::nullopt, {}});
}

void LauncherController::dismissToast(const std::string& key)
{
    if (hooks.dismissToast)
        hooks.dismissToast(key);
}

void LauncherController::appendCatalogueLog(const std::string& line)
{
    if (services.appendCatalogueLog)
        services.appendCatalogueLog(line);
}

} // namespace cvn
