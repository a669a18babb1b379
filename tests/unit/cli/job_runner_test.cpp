// `cvn`'s foreground job (install, repair, move, and the download before play) against
// scripted passes on the manual clock: a fault that comes back on every retry ends the
// command once the wait before the next retry has grown to its longest, saying what
// failed and leaving the job remembered for the next run; passes that keep making
// progress are waited for to the end; a fatal failure and a file that keeps failing its
// check end it as soon as the job stops.
#include "cli/job_runner.h"

#include "app/install_jobs.h"
#include "app/launcher_controller.h"
#include "core/manual_clock.h"
#include "support/temp_dir.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace cvn::cli {
namespace {

using namespace std::chrono_literals;

constexpr const char* kGame = "emberfall";

// A pass that ends at once with the answer it was given.
class AnsweredPass final : public DownloadPass {
public:
    explicit AnsweredPass(DownloadResult result) : m_result(std::move(result)) {}
    QCoro::Task<DownloadResult> run() override { co_return m_result; }
    void pause() override {}
    void cancel() override {}

private:
    DownloadResult m_result;
};

DownloadResult failed(DownloadFailure kind, std::string message, std::int64_t bytes = 0)
{
    return DownloadResult{.outcome = DownloadOutcome::failed, .failureKind = kind, .message = std::move(message),
                          .errorCount = 1, .bytesThisRun = bytes};
}

DownloadResult failedCheck()
{
    DownloadResult result = failed(DownloadFailure::integrity, "data/big.pak: integrity check failed (attempt 3/3)",
                                   60 << 20);
    result.bytesDiscarded = result.bytesThisRun;
    result.failedChecks = {"data/big.pak"};
    return result;
}

FetchedManifest manifest()
{
    FetchedManifest fetched;
    fetched.bytes = "{}";
    fetched.buildId = std::string(64, '1');
    fetched.manifest.version = "1.0.0";
    fetched.manifest.executable = "Emberfall.exe";
    fetched.manifest.files.push_back(ManifestFile{.path = "data/big.pak", .size = 1000, .sha256 = std::string(64, 'a')});
    return fetched;
}

class ForegroundJobTest : public ::testing::Test {
protected:
    ForegroundJobTest() : use(clock), errorLog(data.path()), saver(errorLog), reporter([](const Json&) {})
    {
        GameRecord game;
        game.id = kGame;
        game.title = "Emberfall";
        game.version = "1.0.0";
        controller = std::make_unique<LauncherController>(std::vector<GameRecord>{game}, InstallStore{}, data.path());
        controller->settings.installDir = (data.path() / "games").string();

        InstallJobEngine engine;
        engine.fetchManifest = [this](std::string) -> QCoro::Task<std::optional<FetchedManifest>> {
            ++manifestFetches;
            co_return serviceReachable ? std::optional<FetchedManifest>(manifest()) : std::nullopt;
        };
        engine.makePass = [this](DownloadInputs, DownloadCallbacks) -> std::unique_ptr<DownloadPass> {
            ++passes;
            if (answers.empty())
                return std::make_unique<AnsweredPass>(thenAlways);
            DownloadResult next = answers.front();
            answers.pop_front();
            return std::make_unique<AnsweredPass>(next);
        };
        engine.downloadBase = [] { return std::string("https://dl.example"); };
        // As `cvn` builds them: nothing resumes on its own.
        jobs = std::make_unique<InstallJobs>(
            InstallJobContext{*controller, errorLog, saver, reporter,
                              [this] {
                                  return InstallStatusInputs{controller->installStore, controller->buildAliases,
                                                             controller->settings.installDir, {}};
                              },
                              jobLockFile(data.path()), false},
            std::move(engine));
        jobs->install();
    }

    ~ForegroundJobTest() override
    {
        jobs.reset();
        controller.reset();
    }

    struct CommandRun {
        int code = -1;
        std::string err;
        Millis waited{0}; // on the manual clock
    };

    // `cvn install emberfall`, with the manual clock moved on to the job's retry once the
    // job has waited for it a whole turn of the command's event loop (time enough for
    // the command to end instead), so the waits pass without real time.
    CommandRun runInstall()
    {
        const std::shared_ptr<CommandConsole> console = printToasts(*controller);
        const MonoTime start = clock.monotonicNow();
        std::optional<WallTime> waitSeen;
        QTimer mover;
        QObject::connect(&mover, &QTimer::timeout, [&] {
            // A command that would wait for ever ends here, and the test says so.
            if (clock.monotonicNow() - start > 2h) {
                jobs->cancelJob();
                return;
            }
            const auto& job = controller->currentJob;
            const std::optional<WallTime> retryAt = job && !jobs->passRunning() ? job->nextRetryAt : std::nullopt;
            if (retryAt && retryAt == waitSeen)
                clock.advance(std::chrono::duration_cast<Millis>(*retryAt - clock.now()));
            waitSeen = retryAt;
        });
        mover.start(0);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        CommandRun run;
        run.code = runJobInForeground(*controller, *jobs, *console, kGame, [&] { jobs->startJob(kGame); });
        run.err = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        run.waited = std::chrono::duration_cast<Millis>(clock.monotonicNow() - start);
        return run;
    }

    test::TempDir data;
    ManualClock clock;
    ScopedClock use;
    DownloadErrorLog errorLog;
    ClientRecordSaver saver;
    DownloadReporter reporter;
    std::unique_ptr<LauncherController> controller;
    std::unique_ptr<InstallJobs> jobs;
    std::deque<DownloadResult> answers; // the passes' answers in turn, then thenAlways
    DownloadResult thenAlways;
    bool serviceReachable = true;
    int passes = 0;
    int manifestFetches = 0;
};

TEST_F(ForegroundJobTest, AFaultThatComesBackOnEveryRetryEndsTheCommandOnceTheWaitIsLongest)
{
    const std::string closed = "data/big.pak: connection closed at 0 of 1000 bytes";
    thenAlways = failed(DownloadFailure::network, closed);
    const CommandRun run = runInstall();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(run.waited, 10s + 30s + 60s + 120s) << "the waits before the fifth pass, not the 300 s after it";
    EXPECT_EQ(run.err, "cvn: " + closed + "\nThe download failed 5 times in a row. Run the command again to resume.\n");
    // The job stays remembered as interrupted (not paused by the player): the next run
    // of the command, or the launcher's window, resumes it.
    ASSERT_TRUE(controller->rememberedDownload.remembered());
    EXPECT_FALSE(controller->rememberedDownload.remembered()->paused);
}

TEST_F(ForegroundJobTest, AServiceThatStaysUnreachableEndsTheCommandTheSameWay)
{
    serviceReachable = false;
    const CommandRun run = runInstall();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(manifestFetches, 5);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(run.err, "cvn: Couldn't reach the download server.\n"
                       "The download failed 5 times in a row. Run the command again to resume.\n");
}

TEST_F(ForegroundJobTest, PassesThatKeepMakingProgressAreWaitedForToTheEnd)
{
    // Each failed pass kept 2 MiB, so every wait is the shortest again; the eighth pass
    // completes the job.
    for (int i = 0; i < 7; ++i)
        answers.push_back(failed(DownloadFailure::network, "data/big.pak: connection closed", 2 << 20));
    thenAlways = DownloadResult{.outcome = DownloadOutcome::completed};
    const CommandRun run = runInstall();
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(passes, 8);
    EXPECT_EQ(run.waited, 7 * 10s);
    EXPECT_EQ(controller->installStore.installedVersion(kGame), "1.0.0");
}

TEST_F(ForegroundJobTest, AJobThatStopsForThePlayerEndsTheCommandWithItsMessage)
{
    struct Case {
        const char* name;
        DownloadResult always;
        int passes;
        Millis waited;
        std::string err;
    };
    const std::string noFolder = "/proc/nowhere/Emberfall: cannot create the download folder: cannot create the "
                                 "folder: No such file or directory";
    const std::vector<Case> cases = {
        {"a game folder that cannot be created", failed(DownloadFailure::permission, noFolder), 1, 0s,
         "cvn: " + noFolder + "\n"},
        // Waits of 10 s and 30 s: the bytes thrown away after the checks are no progress.
        {"a file that fails its check on every pass", failedCheck(), 3, 40s,
         "cvn: data/big.pak: integrity check failed on 3 downloads in a row\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        thenAlways = c.always;
        const CommandRun run = runInstall();
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(run.waited, c.waited);
        EXPECT_EQ(run.err, c.err);
        ASSERT_TRUE(controller->currentJob);
        EXPECT_TRUE(controller->currentJob->fatal);
        jobs->cancelJob();
    }
}

} // namespace
} // namespace cvn::cli
