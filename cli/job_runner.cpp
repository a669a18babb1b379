/*
 * Runs one install job to its end while the terminal shows it, and turns the outcome into an exit
 * code. printToasts hooks the controller's messages to a shared CommandConsole; runJobInForeground
 * starts or resumes the job, lends the console its progress printer and waits in an event loop.
 * One check, run by the controller's listener and by a 200 ms timer, draws the progress, reacts to
 * Ctrl+C and decides when the loop may quit. The closing message draws on what the hooks left in
 * the console, so the toasts have to be hooked up before the job runs.
 */
#include "cli/job_runner.h"

#include "app/install_jobs.h"
#include "cli/load_games.h"
#include "cli/job_text.h"
#include "install/job_rules.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace cvn::cli {
namespace {

// The handler does no more than set this flag, because very little is allowed inside a signal
// handler. The check in runJobInForeground reads it later, in ordinary code.
std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int)
{
    g_interrupted = true;
}

// Restores the previous Ctrl+C handling when the run ends.
class InterruptCatcher {
public:
    InterruptCatcher()
    {
        // Cleared before the handler is installed: a Ctrl+C left from an earlier run must not
        // pause this one, and clearing afterwards could lose a fresh one.
        g_interrupted = false;
        m_previous = std::signal(SIGINT, onInterrupt);
    }
    ~InterruptCatcher() { std::signal(SIGINT, m_previous); }
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

private:
    void (*m_previous)(int) = SIG_DFL;
};

// Draws the job as it changes: in place on a terminal, one line per change otherwise.
class ProgressPrinter {
public:
    explicit ProgressPrinter(bool terminal) : m_terminal(terminal) {}
    ~ProgressPrinter() { finishLine(); }
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

    void show(const DownloadJob& job, WallTime now)
    {
        if (m_terminal) {
            const std::string line = progressBarLine(job, now);
            if (line == m_lastLine)
                return;
            // \r returns to the line's start and \033[K erases what is right of the new text, so a
            // shorter line leaves no tail of a longer one. Without a newline the text may stay in
            // the buffer, hence the flush.
            std::fprintf(stdout, "\r%s\033[K", line.c_str());
            std::fflush(stdout);
            m_lastLine = line;
            m_open = true;
            return;
        }
        const std::string line = progressChangeLine(job);
        if (line == m_lastLine)
            return;
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
        m_lastLine = line;
    }

    // Ends the bar's line so a message can follow.
    void finishLine()
    {
        if (m_open)
            std::fprintf(stdout, "\n");
        m_open = false;
        // Forgetting the last line makes the next show print even when the text is unchanged, so
        // the progress comes back below a toast.
        m_lastLine.clear();
    }

private:
    bool m_terminal;
    bool m_open = false;
    std::string m_lastLine;
};

bool jobOfGame(const LauncherController& c, const std::string& gameId)
{
    return c.currentJob && c.currentJob->gameId == gameId;
}

// The job keeps failing: every retry since the shortest wait failed again, and the
// next one is the longest. The window goes on retrying every 5 minutes; the command
// stops there, so that a fault no retry mends does not keep it running for ever.
bool retriesKeepFailing(const DownloadJob& job)
{
    return job.interrupted && !job.fatal && job.nextRetryAt && retryWaitIsLongest(job.failures);
}

} // namespace

class CommandConsole {
public:
    std::optional<std::string> lastError;
    std::optional<std::string> fatalDetails;
    // Not owned: it points at a local of runJobInForeground, which sets it back to null before
    // each return, since the hooks can still run after that.
    ProgressPrinter* printer = nullptr; // the foreground job's, while it runs
};

bool openCoreForJobs(LauncherCore& core)
{
    const CatalogueFetch fetched = QCoro::waitFor(loadGames(core));
    if (!core.controller().accessToken) {
        std::fprintf(stderr, "cvn: not signed in (cvn login --email EMAIL)\n");
        return false;
    }
    // The controller's games decide, not the fetch's error: an empty catalogue is refused even
    // without an error, and an error is passed over when games are there.
    if (core.controller().games.empty()) {
        std::fprintf(stderr, "cvn: the catalogue could not be fetched (%s)\n", fetched.error.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<CommandConsole> printToasts(LauncherCore& core)
{
    return printToasts(core.controller());
}

std::shared_ptr<CommandConsole> printToasts(LauncherController& controller)
{
    auto console = std::make_shared<CommandConsole>();
    ControllerHooks& hooks = controller.hooks;
    hooks.showToast = [console](const Toast& toast) {
        if (console->printer)
            console->printer->finishLine();
        const bool error = toast.kind == "error";
        const std::string text = toast.title + (toast.message ? ": " + *toast.message : std::string());
        std::fprintf(error ? stderr : stdout, "%s\n", text.c_str());
        // A toast "Install" with the message "disk full" prints "Install: disk full" but leaves
        // just "disk full" here, ready to follow the "cvn: " of the closing message.
        if (error)
            console->lastError = toast.message.value_or(toast.title);
    };
    hooks.showDownloadFailed = [console](const std::string&, const std::optional<std::string>& details) {
        console->fatalDetails = details;
    };
    return console;
}

int runJobInForeground(LauncherCore& core, CommandConsole& console, const std::string& gameId,
                       const std::function<void()>& start)
{
    return runJobInForeground(core.controller(), core.jobs(), console, gameId, start);
}

int runJobInForeground(LauncherController& c, InstallJobs& jobs, CommandConsole& console, const std::string& gameId,
                       const std::function<void()>& start)
{
    console.lastError.reset();
    console.fatalDetails.reset();
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    ProgressPrinter printer(terminal);
    console.printer = &printer;
    InterruptCatcher catcher;

    // With a job already there start is not called, so a caller that knows the job exists can pass
    // an empty function, as playCommand does.
    if (jobOfGame(c, gameId)) {
        jobs.resumeIfPaused();
    } else {
        start();
    }
    if (!jobOfGame(c, gameId) && !jobs.passRunning()) {
        console.printer = nullptr;
        // Refused (another process holds the job, an invite, a verification failure)
        // or finished at once; the toast has said why.
        const auto status = c.installStore.installedVersion(gameId);
        // An installed version alone does not prove success: a game installed earlier has one even
        // when its new job was refused, so an error toast counts as failure too.
        if (status && console.lastError == std::nullopt)
            return 0;
        std::fprintf(stderr, "cvn: %s\n", console.lastError.value_or("the job did not start").c_str());
        return 1;
    }
    // Still paused after the resume and with no interruption to recover from, the job would keep
    // the loop waiting. An interrupted job goes on to the loop, where its retry can still come.
    if (jobOfGame(c, gameId) && c.currentJob->paused && !c.currentJob->interrupted) {
        console.printer = nullptr;
        std::fprintf(stderr, "cvn: %s\n", console.lastError.value_or("the job could not be resumed").c_str());
        return 1;
    }

    QEventLoop loop;
    bool pausing = false;
    std::optional<DownloadJob> stopped; // the job as it was when the command stopped waiting for it
    int exitCode = 0;
    const auto check = [&] {
        if (g_interrupted && !pausing) {
            // Set before the toggle and kept set, because a second toggle would resume the job.
            // Further presses of Ctrl+C therefore change nothing.
            pausing = true;
            if (jobOfGame(c, gameId) && !c.currentJob->paused)
                jobs.togglePause();
        }
        if (jobOfGame(c, gameId))
            printer.show(*c.currentJob, clock().now());
        if (pausing) {
            if (!jobs.passRunning()) {
                exitCode = 130;
                loop.quit();
            }
            return;
        }
        // A failure is judged between passes, so a retry that has begun may still succeed.
        if (jobOfGame(c, gameId) && !jobs.passRunning()
            && (c.currentJob->fatal || retriesKeepFailing(*c.currentJob))) {
            stopped = *c.currentJob;
            exitCode = 1;
            loop.quit();
            return;
        }
        if (!jobOfGame(c, gameId) && !jobs.passRunning()) {
            exitCode = c.installStore.installedVersion(gameId) && !console.lastError ? 0 : 1;
            loop.quit();
        }
    };
    const auto listener = c.addListener(check);
    TimerHandle ticker = clock().periodic(Millis(200), check); // notices Ctrl+C between events
    check();
    // A quit called before exec has no effect, so the loop is entered just when the first check
    // has not already settled the outcome.
    if (exitCode == 0 && (jobOfGame(c, gameId) || jobs.passRunning()))
        loop.exec();
    // The timer and the listener both hold check, which refers to locals of this function, so they
    // must be gone before it returns.
    ticker.cancel();
    c.removeListener(listener);
    printer.finishLine();
    console.printer = nullptr;

    if (exitCode == 130) {
        std::fprintf(stderr, "Paused. Run the command again to resume.\n");
    } else if (exitCode != 0) {
        const std::optional<std::string> message = stopped && stopped->failureMessage ? stopped->failureMessage
                                                   : console.fatalDetails               ? console.fatalDetails
                                                                                        : console.lastError;
        std::fprintf(stderr, "cvn: %s\n", message.value_or("the download failed").c_str());
        if (stopped && !stopped->fatal)
            std::fprintf(stderr, "%s\n", keepsFailingText(*stopped).c_str());
    }
    return exitCode;
}

} // namespace cvn::cli
