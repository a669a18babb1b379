/*
 * Connects the launch code to the controller by filling three sets of callbacks: one for the
 * pre-launch check, one for the play itself and one for the queue. A play enters through the
 * controller's service or the public method, runs cvn::play on the play callbacks, and from there
 * reaches the check, which may hand over to the queue, the one-time check or an install job. The
 * queue can start a play again, which closes the loop. State such as the checking game, the
 * running game and the pending launch is kept in the controller, so the callbacks write there and
 * then notify it where screens must follow.
 */
#include "app/play_wiring.h"

#include "app/launcher_controller.h"
#include "install/client_record_cache.h"
#include "install/game_folder.h"
#include "install/stored_manifest.h"

namespace cvn {

// The order of the members matters. The parts are moved into m_parts first, so the requests and
// the fetch context read from m_parts and not from the emptied parameter. The three host builders
// run while later members are still unbuilt; that works because their lambdas only capture this or
// the controller and touch other members when called. Those captures also tie the object to its
// address, which is why it cannot be copied.
PlayWiring::PlayWiring(LauncherController& controller, PlayWiringParts parts)
    : m_controller(controller),
      m_parts(std::move(parts)),
      m_requests(m_parts.api, m_parts.withSession),
      m_fetchContext{m_parts.api, m_parts.withSession, m_parts.manifestKey, {}, {}},
      m_queue(QueueBook{controller.queueStates, controller.queueTimers, controller.queuePollsInFlight}, queueHost()),
      m_checkHost(checkHost()),
      m_playHost(playHost())
{
    m_checkProgress.notify = [this] { m_controller.notify(); };
}

void PlayWiring::install()
{
    ControllerServices& services = m_controller.services;
    // The returned task is dropped, but a QCoro task starts at once and its coroutine carries on
    // without it. Errors therefore have to be dealt with inside play(), as nobody is left to
    // receive them.
    services.play = [this](const std::string& gameId, int attempt) {
        (void)play(gameId, attempt); // runs for as long as the game does; the screens follow the controller
    };
    services.clearPlayQueues = [this] { m_queue.clearAll(); };
}

// The id is taken by value so that it lives in the coroutine's frame; a reference could dangle
// once the caller has moved on while the game still runs.
QCoro::Task<void> PlayWiring::play(std::string gameId, int attempt)
{
    // Counted before the first suspension, so playsRunning() includes this play as soon as the
    // call returns. The matching decrement stands after the catch block, so a play that failed
    // with a standard exception is taken off the count too.
    ++m_playsRunning;
    try {
        auto playing = cvn::play(m_playHost, gameId, attempt);
        co_await playing;
    } catch (const std::exception& error) {
        // A malformed answer or a file system failure: the check has already cleared
        // its state; the player is told and can try again.
        m_parts.errorLog.append("launch " + gameId + " failed: " + error.what());
        // The retry is a fresh play: it starts again from attempt 0 whatever attempt failed.
        m_controller.toastError("Cannot launch", "Couldn't check the game files. Check your connection and try again.",
                                [this, gameId] { (void)play(gameId, 0); });
    }
    --m_playsRunning;
}

QCoro::Task<void> PlayWiring::leaveQueue(std::string gameId)
{
    auto leaving = m_queue.leave(gameId);
    co_await leaving;
}

void PlayWiring::showPlayError(const std::string& gameId, const std::optional<std::string>& errorCode)
{
    // A game that is no longer in the list still gets its message, with the id standing in for the
    // title.
    const GameRecord* game = m_controller.findGame(gameId);
    const ToastText text = playErrorText(errorCode, game ? game->title : gameId);
    m_controller.toastError(text.title, text.message);
}

QCoro::Task<bool> PlayWiring::runOneTimeCheck(GameRecord game, std::string folder, Manifest manifest)
{
    ClientRecordSources sources{m_controller.installStore, m_controller.settings.installDir, m_parts.errorLog, {}};
    ClientRecord* record = clientRecordFor(m_controller.clientRecords, game, folder, sources);
    // Without a client record there is nothing to check against, so the result is true, the same
    // as for a check that passed.
    if (!record)
        co_return true;
    // The context is built from locals and by-value parameters, which stay in this coroutine's
    // frame until the awaited check has ended. Its progress goes to m_checkProgress, which
    // checkProgress() exposes.
    OneTimeCheckContext context{game.id, folder, *record, m_parts.saver, m_parts.errorLog, m_checkProgress,
                                [] { return true; }};
    auto checking = oneTimeCheck(context, std::move(manifest));
    co_return co_await checking;
}

LaunchCheckHost PlayWiring::checkHost()
{
    LauncherController& c = m_controller;
    LaunchCheckHost host;
    // An empty id means that no game is being checked any more. The state is set before the
    // notification, so listeners read the new value.
    host.setCheckingGame = [&c](std::optional<std::string> gameId) {
        c.launchCheckGameId = std::move(gameId);
        c.notify();
    };
    host.clientRecordFor = [this, &c](const GameRecord& game, const std::string& folder) {
        // Put together on each call, so a changed install folder setting applies to the next
        // lookup.
        ClientRecordSources sources{c.installStore, c.settings.installDir, m_parts.errorLog, {}};
        return clientRecordFor(c.clientRecords, game, folder, sources);
    };
    host.saveRecord = [this](const std::string& folder, const ClientRecord& record) {
        m_parts.saver.save(folder, record, false);
    };
    host.requestSession = [this](std::string gameId, std::string buildId) {
        return m_requests.requestSession(std::move(gameId), std::move(buildId));
    };
    host.handleQueue = [this](const std::string& gameId, const std::optional<SessionAnswer>& answer) {
        return m_queue.handle(gameId, answer);
    };
    host.showPlayError = [this](const GameRecord& game, const std::optional<std::string>& errorCode) {
        const ToastText text = playErrorText(errorCode, game.title);
        m_controller.toastError(text.title, text.message);
    };
    host.fetchManifest = [this](std::string gameId, bool forLaunch) {
        return fetchManifest(m_fetchContext, std::move(gameId), forLaunch, true);
    };
    // Uses the same manifest key as the fetch context, so a manifest from disk and one from the
    // service are read against one key.
    host.readStoredManifest = [this](const std::string& folder, const std::string& buildId) {
        return cvn::readStoredManifest(folder, buildId, m_parts.manifestKey);
    };
    host.oneTimeCheck = [this](GameRecord game, std::string folder, Manifest manifest) {
        return runOneTimeCheck(std::move(game), std::move(folder), std::move(manifest));
    };
    host.log = [this](const std::string& line) { m_parts.errorLog.append(line); };
    host.toastError = [&c](const ToastText& text, std::optional<std::string> retryGameId) {
        // With no retry id this stays an empty function, and the toast is raised without a retry
        // action. Otherwise the retry goes through the controller's play service at attempt 0, and
        // does nothing if that service is not set.
        std::function<void()> retry;
        if (retryGameId) {
            retry = [&c, gameId = *retryGameId] {
                if (c.services.play)
                    c.services.play(gameId, 0);
            };
        }
        c.toastError(text.title, text.message, std::move(retry));
    };
    host.toastInfo = [&c](const ToastText& text) { c.toastInfo(text.title, text.message); };
    host.jobGameId = [&c]() -> std::optional<std::string> {
        return c.currentJob ? std::optional<std::string>(c.currentJob->gameId) : std::nullopt;
    };
    host.setPendingLaunch = [&c](const std::string& gameId, int attempt) {
        // Replaces any launch already pending. The attempt number is kept with it, unlike in the
        // retries, which go back to 0; the time records when the wait began.
        c.pendingLaunch = PendingLaunch{clock().now(), gameId, attempt};
    };
    host.resumeJobIfPaused = [&c] {
        // The job services are looked up at call time, so they may be filled after this host was
        // built. While one is unset the request is silently dropped, here and in the two callbacks
        // below.
        if (c.services.resumeJobIfPaused)
            c.services.resumeJobIfPaused();
    };
    host.startJob = [&c](const std::string& gameId, HandedOverCheck handedOver) {
        if (c.services.startJob)
            c.services.startJob(gameId, std::nullopt, true, std::move(handedOver));
    };
    // This lambda is itself a coroutine. Its capture stays in the closure kept by m_checkHost and
    // is not copied into the coroutine's frame, so that closure must outlive the call. The
    // arguments are taken by value for the same reason: they have to survive suspension.
    host.adoptVerifiedBuild = [&c](std::string gameId, std::string folder, std::optional<ClientRecord> record,
                                   FetchedManifest fetched, PlanResult plan) -> QCoro::Task<void> {
        if (c.services.adoptVerifiedBuild) {
            auto adopting = c.services.adoptVerifiedBuild(std::move(gameId), std::move(folder), std::move(record),
                                                          std::move(fetched), std::move(plan));
            co_await adopting;
        }
    };
    return host;
}

PlayHost PlayWiring::playHost()
{
    LauncherController& c = m_controller;
    PlayHost host;
    // Hands out a copy, so a play that is suspended for a long time does not hold a pointer into
    // the controller's list.
    host.findGame = [&c](const std::string& gameId) -> std::optional<GameRecord> {
        const GameRecord* game = c.findGame(gameId);
        return game ? std::optional<GameRecord>(*game) : std::nullopt;
    };
    host.executableOf = [&c](const std::string& gameId) {
        // A game without an install record gives an empty string, so the caller must treat empty
        // as having no executable.
        const InstallRecord* record = c.installStore.find(gameId);
        return record ? record->executable : std::string();
    };
    host.folderOf = [&c](const GameRecord& game) { return gameFolder(game, c.installStore, c.settings.installDir); };
    host.preLaunchCheck = [this](GameRecord game, std::string folder, int attempt) {
        return cvn::preLaunchCheck(m_checkHost, std::move(game), std::move(folder), attempt);
    };
    host.markPlayed = [this, &c](const std::string& gameId) {
        // The game is looked up afresh because only its id is passed in. The report is sent even
        // when the game is not in the list.
        if (GameRecord* game = c.findGame(gameId))
            game->lastPlayed = "Just now";
        (void)m_requests.reportPlayed(gameId); // nobody waits: the answer is not read
        c.notify();
    };
    host.toastError = [&c](const ToastText& text) { c.toastError(text.title, text.message); };
    host.log = [this](const std::string& line) { m_parts.errorLog.append(line); };
    host.setRunningGame = [&c](std::optional<std::string> gameId) {
        // The id must be in place before the two calls below, since whatever they trigger looks at
        // the controller's state. An empty id marks the end of the run.
        c.runningGameId = std::move(gameId);
        c.onActivityChanged();
        c.notify();
    };
    host.afterGameStarted = [&c] {
        // The setting alone is not enough: a core running without a window may have no minimize
        // hook, and then nothing happens.
        if (c.settings.closeOnLaunch && c.hooks.minimizeWindow)
            c.hooks.minimizeWindow();
    };
    return host;
}

PlayQueueHost PlayWiring::queueHost()
{
    PlayQueueHost host;
    host.notify = [this] { m_controller.notify(); };
    host.pollRequest = [this](std::string gameId) { return m_requests.pollQueue(std::move(gameId)); };
    host.leaveRequest = [this](std::string gameId) { return m_requests.leaveQueue(std::move(gameId)); };
    // The task is returned and not dropped, so the queue can await the whole play. It begins at
    // attempt 0, and play() has already turned standard exceptions into a log line and a toast.
    host.play = [this](std::string gameId) { return play(std::move(gameId), 0); };
    host.toastError = [this](const ToastText& text) { m_controller.toastError(text.title, text.message); };
    return host;
}

} // namespace cvn
