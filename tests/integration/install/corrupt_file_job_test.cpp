// An install job over the real downloader against a download server whose copy of a
// file is damaged (one byte flipped in every answer): each pass fetches the file on
// all its attempts and throws it away, the waits between passes grow as for any fault
// that keeps coming back (the bytes thrown away are no progress), and the third pass
// stops the job for the player with the corrupted-transfer failure. The job's waits run
// on the manual clock; the bytes travel over HTTPS on loopback.
#include "app/install_jobs.h"
#include "app/launcher_controller.h"
#include "core/manual_clock.h"
#include "download_fixture.h"
#include "install/game_folder.h"
#include "net/crypto.h"
#include "support/event_loop.h"
#include "support/faulty_file_server.h"

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kGame = "emberfall";
constexpr std::int64_t KiB = 1024;

// One pass's downloader, on this thread (the manual clock's).
class DownloaderPass final : public DownloadPass {
public:
    DownloaderPass(DownloadInputs inputs, DownloadCallbacks callbacks, HttpClientOptions trust,
                   DownloadTunables tunables)
        : m_downloader(std::move(inputs), std::move(callbacks), std::move(trust), m_stop, tunables)
    {
    }
    QCoro::Task<DownloadResult> run() override
    {
        auto running = m_downloader.run();
        const DownloadOutcome outcome = co_await running;
        co_return m_downloader.result(outcome);
    }
    void pause() override { m_downloader.requestPause(); }
    void cancel() override { m_downloader.requestCancel(); }

private:
    StopRequest m_stop;
    BlockDownloader m_downloader;
};

class CorruptFileJobTest : public ::testing::Test {
protected:
    CorruptFileJobTest()
        : use(clock)
        , errorLog(data.path())
        , saver(errorLog)
        , reporter([this](const Json& record) { reports.push_back(record); })
    {
        GameRecord game;
        game.id = kGame;
        game.title = "Emberfall";
        game.version = "1.0.0";
        controller = std::make_unique<LauncherController>(std::vector<GameRecord>{game}, InstallStore{}, data.path());
        controller->settings.installDir = games.path().string();
        controller->accessToken = "access";
        controller->hooks.showDownloadFailed = [this](const std::string& gameId, const std::optional<std::string>& d) {
            failuresShown.push_back(gameId + ": " + d.value_or(""));
        };
        // Attempts follow each other at once: the waits under test are the job's.
        tunables.backOffFirst = 0ms;
        tunables.backOffCap = 0ms;
    }

    ~CorruptFileJobTest() override
    {
        jobs.reset();
        controller.reset();
    }

    // Publishes a file whose every answer has one byte flipped, and starts its job.
    void startJobOfCorruptFile(const std::string& content, std::optional<ManifestBlocks> blocks)
    {
        FetchedManifest fetched;
        fetched.bytes = "{}";
        fetched.buildId = std::string(64, '1');
        fetched.manifest.version = "1.0.0";
        fetched.manifest.executable = "Emberfall.exe";
        fetched.manifest.totalBytes = static_cast<std::int64_t>(content.size());
        fetched.manifest.files.push_back(ManifestFile{.path = kPath,
                                                      .size = static_cast<std::int64_t>(content.size()),
                                                      .sha256 = sha256Hex(content),
                                                      .blocks = std::move(blocks)});
        server.addFile(serverPath(), content);
        server.setFault(serverPath(), Fault::corruptByte(content.size() / 3));

        InstallJobEngine engine;
        engine.fetchManifest = [fetched](std::string) -> QCoro::Task<std::optional<FetchedManifest>> {
            co_return fetched;
        };
        engine.makePass = [this](DownloadInputs inputs, DownloadCallbacks callbacks) -> std::unique_ptr<DownloadPass> {
            return std::make_unique<DownloaderPass>(std::move(inputs), std::move(callbacks),
                                                    HttpClientOptions{.caFile = server.caFile().string()}, tunables);
        };
        engine.downloadBase = [this] { return server.url(""); };
        jobs = std::make_unique<InstallJobs>(
            InstallJobContext{*controller, errorLog, saver, reporter,
                              [this] {
                                  return InstallStatusInputs{controller->installStore, controller->buildAliases,
                                                             controller->settings.installDir, {}};
                              },
                              std::nullopt, true},
            std::move(engine));
        jobs->install();
        jobs->startJob(kGame);
    }

    static std::string serverPath() { return std::string("/") + kGame + "/1.0.0/files/" + kPath; }

    // The pass running now has ended and the job waits (for its retry or the player).
    bool passEnded()
    {
        return test::pumpUntil(
            [&] { return controller->currentJob && controller->currentJob->interrupted && !jobs->passRunning(); },
            60s);
    }

    std::filesystem::path placedFile() const
    {
        return std::filesystem::path(gameFolder(controller->games[0], controller->installStore,
                                                controller->settings.installDir)) / kPath;
    }

    static constexpr const char* kPath = "data/big.pak";

    TempDir data;
    TempDir games;
    ManualClock clock;
    ScopedClock use;
    FaultyFileServer server;
    DownloadTunables tunables;
    DownloadErrorLog errorLog;
    ClientRecordSaver saver;
    DownloadReporter reporter;
    std::unique_ptr<LauncherController> controller;
    std::unique_ptr<InstallJobs> jobs;
    std::vector<Json> reports;
    std::vector<std::string> failuresShown;
};

TEST_F(CorruptFileJobTest, ThreePassesOfACorruptFileWithGrowingWaitsStopTheJobForThePlayer)
{
    // More than 1 MiB arrives in each pass (three attempts of 600 KiB), all of it thrown away.
    const std::string content = testContent(600 * KiB, 7);
    struct Case {
        const char* name;
        std::optional<ManifestBlocks> blocks;
    };
    const Case cases[] = {{"one stream", std::nullopt}, {"in blocks", blockListFor(content, 128 * KiB)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t servedBefore = server.bytesServed(serverPath());
        const auto servedInThisJob = [&] { return server.bytesServed(serverPath()) - servedBefore; };
        startJobOfCorruptFile(content, c.blocks);
        std::vector<std::int64_t> waits;
        for (int pass = 1; pass <= 3; ++pass) {
            ASSERT_TRUE(passEnded()) << "pass " << pass;
            EXPECT_EQ(servedInThisJob(), static_cast<std::uint64_t>(pass) * 3 * content.size())
                << "every attempt of pass " << pass << " fetched the whole file";
            const DownloadJob& job = *controller->currentJob;
            EXPECT_EQ(job.failureKind, DownloadFailure::integrity);
            if (pass == 3)
                break;
            ASSERT_FALSE(job.fatal) << "pass " << pass;
            ASSERT_TRUE(job.nextRetryAt);
            const auto wait = std::chrono::duration_cast<Millis>(*job.nextRetryAt - clock.now());
            waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
            clock.advance(wait);
        }
        EXPECT_EQ(waits, (std::vector<std::int64_t>{10, 30})) << "the waits grow: nothing was kept";

        const DownloadJob& job = *controller->currentJob;
        const std::string message = std::string(kPath) + ": integrity check failed on 3 downloads in a row";
        EXPECT_TRUE(job.paused && job.interrupted && job.fatal);
        EXPECT_FALSE(job.nextRetryAt) << "no automatic retry";
        EXPECT_EQ(job.failureMessage, message);
        EXPECT_EQ(failuresShown, (std::vector<std::string>{std::string(kGame) + ": " + message}));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back()["outcome"], "fatal");
        EXPECT_EQ(reports.back()["failure"], "integrity");
        EXPECT_FALSE(std::filesystem::exists(placedFile())) << "a damaged file is never placed";

        clock.advance(1h);
        test::pumpEvents();
        EXPECT_EQ(servedInThisJob(), 9 * content.size()) << "nothing is fetched until the player retries";

        jobs->cancelJob();
        ASSERT_TRUE(test::pumpUntil([&] { return !jobs->passRunning(); }, 10s));
        jobs.reset();
        failuresShown.clear();
        reports.clear();
    }
}

} // namespace
} // namespace cvn::test
