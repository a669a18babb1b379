#pragma once
// The one object that holds the launcher's live state: the signed-in user and the
// session keys, the game list, the account feeds, installs, the running game, the
// window's activity, connectivity and the settings. Screens read it and rebuild when
// it notifies; services and timers write into it. Everything runs on the interface
// thread, so nothing here is locked.
//
// Work that belongs to other layers (fetching the catalogue, the account feeds,
// restoring the session, finding game processes, resuming a download) is reached
// through `services`, which those layers fill in at start-up. The player is reached
// only through `hooks`, which start-up and the toast layer install; an unset hook is
// not called.

#include "app/settings.h"
#include "app/toast.h"
#include "catalogue/account_state.h"
#include "catalogue/build_alias_map.h"
#include "catalogue/game_record.h"
#include "catalogue/notification.h"
#include "core/clock.h"
#include "install/client_record_cache.h"
#include "install/download_queue_store.h"
#include "install/download_job.h"
#include "install/install_store.h"
#include "install/rate_budget.h"
#include "install/resume_store.h"
#include "launch/play_queue.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

class HostResolver;

struct UserState {
    bool signedIn = false;
    std::string displayName = "Guest";
};

struct InstallOptions {
    std::optional<std::string> folder;
    bool trustRecord = false;
};

struct PendingLaunch {
    WallTime requestedAt;
    std::string gameId;
    int count = 0;
};

// Answer of a catalogue fetch: the records, or none and an error text. The catalogue
// service never fails a fetch: it answers an empty list when nothing was received,
// with the reason in error.
struct CatalogueFetch {
    std::optional<std::vector<GameRecord>> games;
    std::string error;
};

// A game process found on this machine.
using ProcessId = std::int64_t;

// The other layers' work as the controller calls it. Each member is filled in by the
// layer that owns it; while a member is empty the controller treats the work as
// unavailable (a fetch fails, a refresh does nothing).
struct ControllerServices {
    std::function<QCoro::Task<CatalogueFetch>()> fetchCatalogue;
    std::function<void(std::vector<GameRecord>)> applyCatalogue;
    std::function<void(const std::string&)> appendCatalogueLog;
    std::function<void()> deleteOldCatalogueCache;
    std::function<std::string(const std::string&)> sanitiseError;
    std::function<QCoro::Task<void>()> refreshPlayerCounts;
    std::function<QCoro::Task<void>()> refreshAccountState;
    std::function<QCoro::Task<std::optional<std::vector<NoticeMessage>>>()> fetchNotices;
    std::function<QCoro::Task<std::optional<std::vector<Notification>>>()> fetchNotifications;
    std::function<QCoro::Task<void>()> restoreSession;
    // A running process whose image is exactly this full path.
    std::function<std::optional<ProcessId>(const std::string& imagePath)> findRunningProcess;
    // Completes when the process has ended (or could not be watched).
    std::function<QCoro::Task<void>(ProcessId)> waitForProcessEnd;
    // Resumes the current download when it was interrupted by a lost connection and
    // is paused.
    std::function<void()> resumeInterruptedDownload;
    // After sign-in: resume the remembered download when it was running when the
    // launcher last stopped, and adopt games installed earlier.
    std::function<void()> resumeRememberedDownload;
    std::function<void()> adoptInstalledGames;
    // The game of the running download job; none while no job runs.
    std::function<std::optional<std::string>()> activeDownloadGameId;
    // When a catalogue is applied: shows the remembered download as the job it was,
    // when its game is live. Raises when the remembered download cannot be used.
    std::function<void()> restoreRememberedDownload;
    // Starts an install job for a game with folder as its chosen folder (a game
    // found in the registry is checked in place).
    std::function<void(const std::string& gameId, const std::string& folder)> startInstallInFolder;
    // The player's account actions: claim a mission's reward (true when the service
    // accepted it), mark every notification read.
    std::function<QCoro::Task<bool>(std::int64_t missionNumber)> claimMission;
    std::function<void()> markAllNotificationsRead;
    // The install job (its state is currentJob): start one (ignored while one exists),
    // pause or resume it, resume it only when paused, abandon it.
    std::function<void(const std::string& gameId, std::optional<std::string> chosenFolder, bool trustRecord,
                       std::optional<HandedOverCheck> handedOver)>
        startJob;
    std::function<void()> togglePause;
    std::function<void()> resumeJobIfPaused;
    // The download queue (downloadQueue): a game waiting for the job ahead of it; take
    // it out or make it the next; start the first waiting game when no job exists; drop
    // waiting games that left the catalogue or are banned; drop an uninstalled game.
    std::function<void(const std::string& gameId, std::optional<std::string> folder, bool trustRecord)>
        queueDownload;
    std::function<void(const std::string& gameId)> removeQueuedDownload;
    std::function<void(const std::string& gameId)> moveQueuedDownloadToFront;
    std::function<void()> startNextQueuedDownload;
    std::function<void()> pruneDownloadQueue;
    std::function<void(const std::string& gameId)> dropQueuedDownload;
    // A catalogue was applied (automatic updates count their rounds by it).
    std::function<void()> catalogueApplied;
    std::function<void()> cancelJob;
    // Records a build the pre-launch check found already complete in the folder, as a
    // finished job would have.
    std::function<QCoro::Task<void>(std::string gameId, std::string folder, std::optional<ClientRecord> record,
                                    FetchedManifest fetched, PlanResult plan)>
        adoptVerifiedBuild;
    // Maintenance from a game's settings: repair (trusts nothing recorded), ask for a
    // folder and record it or offer to move, the confirmed move, install into the
    // install dialog's folder, uninstall.
    std::function<void(const std::string& gameId)> repairGame;
    std::function<QCoro::Task<void>(std::string gameId)> chooseInstallLocation;
    std::function<void(const std::string& gameId, const std::string& folder)> moveInstall;
    std::function<void(const std::string& gameId, const std::string& folder)> installInto;
    std::function<QCoro::Task<void>(std::string gameId)> uninstallGame;
    // Play: the pre-launch check, then the game. attempt counts the update rounds
    // already done (0 for a press of Play).
    std::function<void(const std::string& gameId, int attempt)> play;
    // At sign-out: the active download job ends and play queues are forgotten.
    std::function<void()> endActiveJob;
    std::function<void()> clearPlayQueues;
};

struct ControllerHooks {
    std::function<void(const Settings&)> onSettingsChanged;
    std::function<QCoro::Task<std::optional<std::string>>()> reauthenticate;
    std::function<void()> signOutCleanup;
    std::function<void()> minimizeWindow;
    std::function<QCoro::Task<void>()> bootLoad;
    std::function<QCoro::Task<bool>()> hasStoredSession;
    std::function<void(const Toast&)> showToast;
    std::function<void(const std::string& key)> dismissToast;
    std::function<void(const NoticeMessage&)> showNotice;
    std::function<void(const BanState&)> showAccountBan;
    std::function<void(const std::string& gameId, const std::optional<std::string>& details)> showDownloadFailed;
    // Asks the player to move an installed game to folder; onConfirm moves it. Unset:
    // no move is offered.
    std::function<void(const std::string& gameId, const std::string& folder, std::function<void()> onConfirm)>
        confirmMove;
};

// Delays of the controller's timers (defaults as shipped; tests may shrink them).
struct ControllerTimings {
    Millis connectivityPeriod{5000};
    Millis connectivityProbeLimit{3000};
    Millis countsPeriod{30000};
    Millis feedActiveBase{40000};
    int feedActiveJitterSeconds = 15;
    Millis feedIdleBase{110000};
    int feedIdleJitterSeconds = 20;
    std::int64_t fullRefreshAfterSeconds = 40;
    Millis processPollInterval{2000};
    std::vector<Millis> catalogueRetryDelays{Millis(3000), Millis(10000), Millis(30000)};
};

class LauncherController : public QObject {
    Q_OBJECT
public:
    LauncherController(std::vector<GameRecord> initialGames, InstallStore installStore,
                       std::optional<std::filesystem::path> dataFolder);
    ~LauncherController() override;

    // --- Observation ------------------------------------------------------------
    using ListenerId = std::uint64_t;
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    // Calls every listener in registration order, then emits changed().
    void notify();

    // --- Session and user ---------------------------------------------------------
    UserState user;
    std::optional<std::string> accessToken;   // set: signed in, for polling purposes
    std::optional<std::string> signingKey;
    std::optional<std::string> encryptionKey;
    std::optional<std::string> refreshToken;

    // --- Catalogue and account ------------------------------------------------------
    std::vector<GameRecord> games;            // server order
    bool catalogueUnavailable = false;        // the list is empty and retries run
    std::map<std::int64_t, MissionState> missionProgress;
    std::optional<BanState> accountBan;
    bool accountBanShown = false;
    std::map<std::string, BanState> gameBans;
    bool gameBansSeen = false;
    std::set<std::string> announcedGameBans;
    std::optional<std::set<std::string>> invites;
    std::vector<Notification> notifications;
    std::map<std::string, std::int64_t> playerCounts;
    WallTime lastFullRefresh{};               // the epoch until the first full refresh

    // --- Installation --------------------------------------------------------------
    InstallStore installStore;
    std::optional<DownloadJob> currentJob;    // at most one job at a time
    bool autoResume = false;
    ResumeStore rememberedDownload;           // loaded at construction
    DownloadQueueStore downloadQueue;         // games waiting for the job; loaded at construction
    std::map<std::string, InstallOptions> installOptions;
    ClientRecordCache clientRecords;          // lower-cased folder -> record
    BuildAliasMap buildAliases;
    std::set<std::string> trustSizes;         // the next job accepts files of the right size unhashed
    std::set<std::string> registryChecked;
    std::set<std::string> oneTimeCheck;
    std::set<std::string> oldCopyRemovals;    // games whose old folder is being removed

    // --- Launch and queue -----------------------------------------------------------
    std::optional<std::string> runningGameId;
    std::map<std::string, QueueState> queueStates; // games waiting in a full game's queue
    std::map<std::string, TimerHandle> queueTimers;
    std::set<std::string> queuePollsInFlight;
    std::optional<PendingLaunch> pendingLaunch;
    std::optional<std::string> launchCheckGameId;

    // --- Window, connectivity, settings ----------------------------------------------
    Settings settings;
    SettingsStore settingsStore;
    // The download speed limit the transfer thread keeps to: the setting's value, set
    // again at every settings change (so a running download follows it within a
    // second), or the one-run limit of `cvn install --limit`.
    std::shared_ptr<DownloadRateLimit> downloadRate = std::make_shared<DownloadRateLimit>();
    bool windowActive = true;
    bool online = true;
    std::mt19937 random;

    // --- Timers (inactive handles while not running) ----------------------------------
    TimerHandle connectivityTimer;
    TimerHandle feedTimer;
    TimerHandle countsTimer;
    TimerHandle catalogueRetryTimer;

    ControllerServices services;
    ControllerHooks hooks;
    ControllerTimings timings;

    // --- Operations -------------------------------------------------------------------
    // Catalogue and session side by side; completes when both have.
    QCoro::Task<void> bootLoad();
    // True at once when the list is not empty; otherwise fetches, applies a non-empty
    // answer and answers true; an empty answer or an error answers false.
    QCoro::Task<bool> reloadCatalogue();
    // The next automatic catalogue attempt after the given number of failed ones
    // (3, 10, then 30 s); 0 restarts the back-off, as a failed "Retry now" does.
    void scheduleCatalogueRetry(int attempt);

    void setWindowActive(bool active);
    void onActivityChanged();
    void scheduleFeeds();
    QCoro::Task<void> refreshAll();
    // After a successful sign-in: restart the feed polling.
    void startFeedPolling();

    // A session was opened (sign-in or restore): keep its tokens and keys, start the
    // signed-in polling, resume a remembered download, adopt earlier installs, notify.
    void completeSignIn(const std::string& displayName, const std::string& encryptionKey,
                        const std::optional<std::string>& refreshToken, const std::string& signingKey,
                        const std::string& accessToken);
    // Ends the session in memory and starts the sign-out clean-up; the caller shows
    // the sign-in screen.
    void signOut();

    // Applies the account ban and game bans of a fresh account-state answer: the ban
    // screen once per run, one toast per newly banned game after the first answer.
    void announceBans();

    // Looks for a running copy of an installed game and follows it until it ends.
    QCoro::Task<void> reattachRunningGame();
    // Full path of a game's executable from its install record; none without one.
    std::optional<std::string> executablePathOf(const GameRecord& game) const;

    // Connectivity: starts the periodic probe once; one probe.
    void startConnectivityWatch(HostResolver& resolver, std::string probeHost);
    QCoro::Task<void> checkConnectivity();

    // Settings: apply a change, save, tell the hook, notify. Answers whether the
    // settings file was written (the change applies in memory either way).
    bool updateSettings(const std::function<void(Settings&)>& change);

    const GameRecord* findGame(const std::string& id) const;
    GameRecord* findGame(const std::string& id);

    void toastSuccess(const std::string& title, const std::string& message);
    void toastError(const std::string& title, const std::string& message, std::function<void()> action = {});
    void toastInfo(const std::string& title, std::optional<std::string> message = std::nullopt);
    void dismissToast(const std::string& key);

    bool signedInForPolling() const { return accessToken.has_value(); }

signals:
    void changed();

private:
    QCoro::Task<void> loadCatalogueAtBoot();
    QCoro::Task<void> restoreSessionAtBoot();
    QCoro::Task<void> refreshAccountStateOnly();
    QCoro::Task<void> refreshPlayerCountsQuietly();
    void startCountsTimer();
    void showToast(const Toast& toast);
    void appendCatalogueLog(const std::string& line);

    std::vector<std::pair<ListenerId, std::function<void()>>> m_listeners;
    ListenerId m_nextListener = 1;
    HostResolver* m_resolver = nullptr;
    std::string m_probeHost;
    bool m_probing = false;
};

} // namespace cvn
