#include "cli/commands.h"

#include "app/launcher_core.h"
#include "app/play_wiring.h"
#include "app/scoped_listener.h"
#include "cli/command_line_options.h"
#include "cli/job_runner.h"
#include "cli/load_games.h"
#include "core/clock.h"

#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace cvn::cli {
namespace {

volatile std::sig_atomic_t g_queued = 0;
volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl+C while the game waits in the queue is noted (the command then leaves the
// queue); at any other moment it ends the program as usual.
extern "C" void noteInterrupt(int signal)
{
    if (!g_queued) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_interrupted = 1;
}

// The handler above, for the command's run.
class InterruptWatch {
public:
    InterruptWatch() { m_previous = std::signal(SIGINT, noteInterrupt); }
    ~InterruptWatch() { std::signal(SIGINT, m_previous); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

std::string numberOrUnknown(const std::optional<std::int64_t>& value)
{
    return value ? std::to_string(*value) : std::string("?");
}

// The queue's state as one line; empty while admitted.
std::string queueLine(const QueueState& state)
{
    if (state.admitted)
        return "Admitted: starting the game";
    std::string line = "Waiting in the queue: position " + numberOrUnknown(state.position);
    if (state.minutesLeft)
        line += ", about " + std::to_string(*state.minutesLeft) + " min";
    return line;
}

// Follows the launch: prints the toasts the launcher would show, the queue's place
// when it changes, and notes whether the game started.
struct PlayObserver {
    std::string gameId;
    bool gameStarted = false;
    std::string lastQueueLine;

    void onChange(const LauncherController& c)
    {
        if (c.runningGameId == gameId)
            gameStarted = true;
        const auto queued = c.queueStates.find(gameId);
        g_queued = queued != c.queueStates.end() && !queued->second.admitted;
        const std::string line = queued == c.queueStates.end() ? std::string() : queueLine(queued->second);
        if (!line.empty() && line != lastQueueLine)
            std::printf("%s\n", line.c_str());
        lastQueueLine = line;
        std::fflush(stdout);
    }
};

// While the game waits in the queue, the polls (which start the game when admitted),
// until the queue and every launch begun for the game have ended.
QCoro::Task<void> followPlay(LauncherCore& core, std::string gameId)
{
    LauncherController& c = core.controller();
    PlayWiring& play = core.play();
    while (c.queueStates.contains(gameId) || play.playsRunning() > 0) {
        if (g_interrupted && c.queueStates.contains(gameId)) {
            std::printf("Leaving the queue\n");
            std::fflush(stdout);
            auto leaving = play.leaveQueue(gameId);
            co_await leaving;
            co_return;
        }
        co_await sleepFor(Millis(100));
    }
}

QCoro::Task<void> playAndFollow(LauncherCore& core, std::string gameId)
{
    auto playing = core.play().play(gameId, 0);
    co_await playing;
    auto following = followPlay(core, gameId);
    co_await following;
}

} // namespace

int playCommand(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: cvn play GAME\n");
        return kUsageError;
    }
    const std::string& gameId = args[0];
    LauncherCore core(commandLineOptions());
    const CatalogueFetch fetched = QCoro::waitFor(loadGames(core));
    LauncherController& c = core.controller();
    if (!fetched.error.empty()) {
        std::fprintf(stderr, "cvn: the catalogue could not be fetched (%s)\n", fetched.error.c_str());
        return kFailed;
    }
    if (!c.accessToken) {
        std::fprintf(stderr, "cvn: not signed in (cvn login --email EMAIL)\n");
        return kNotSignedIn;
    }
    const GameRecord* game = c.findGame(gameId);
    if (!game) {
        std::fprintf(stderr, "cvn: no game \"%s\" in the catalogue\n", gameId.c_str());
        return kFailed;
    }
    const std::string title = game->title;

    const std::shared_ptr<CommandConsole> console = printToasts(core);
    PlayObserver observer{gameId};
    const ScopedListener following(c, [&observer, &c] { observer.onChange(c); });

    const InterruptWatch watch;
    QCoro::waitFor(playAndFollow(core, gameId));
    if (observer.gameStarted) {
        std::printf("%s has exited\n", title.c_str());
        return 0;
    }
    // The check handed the launch to a download: run it here, and the finished job
    // starts the game.
    if (c.pendingLaunch && c.pendingLaunch->gameId == gameId && c.currentJob && c.currentJob->gameId == gameId) {
        const int downloaded = runJobInForeground(core, *console, gameId, [] {});
        if (downloaded != 0)
            return downloaded;
        QCoro::waitFor(followPlay(core, gameId));
        if (observer.gameStarted) {
            std::printf("%s has exited\n", title.c_str());
            return 0;
        }
    }
    return kFailed;
}

} // namespace cvn::cli
