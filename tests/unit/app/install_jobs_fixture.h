/*
 * Lets a test play the server and the downloader for the real job code. Starting a job calls the
 * engine's fetch, which parks on `pendingManifest` until `answerManifest` settles it; the job then
 * asks for a pass, which parks on `passEnd` until `endPass`, a pause or a cancel settles that. So
 * a test goes in that order: start, answer the manifest, end the pass. The engine's functions also
 * note what they were asked to do in the fixture's vectors and counters, which the tests compare.
 */
#pragma once
// Install jobs on a manual clock with scripted passes: each manifest fetch and each
// download pass answers what the test says; pause and cancel end a pass the way the
// real downloader does. Shared by the job tests and the download queue's tests.
#include "controller_fixture.h"

#include "app/install_jobs.h"
#include "core/one_shot.h"
#include "install/client_record_file.h"
#include "install/file_sha256.h"
#include "install/manifest_verification.h"
#include "install/partial_files.h"

#include "support/event_loop.h"

#include <fstream>
#include <set>

#include <unistd.h>

using namespace std::chrono_literals;

namespace cvn::test {

inline constexpr const char* kGame = "emberfall";

// A pass that ends when the test says so; pause and cancel end it the way the real
// downloader does (with that outcome).
class ScriptedPass final : public DownloadPass {
public:
    // The fixture keeps the same one-shot as `passEnd`, so the test and the job's own pause or
    // cancel settle one shared result.
    explicit ScriptedPass(std::shared_ptr<OneShot<DownloadResult>> end) : m_end(std::move(end)) {}
    QCoro::Task<DownloadResult> run() override { co_return co_await m_end->wait(); }
    void pause() override { m_end->set(DownloadResult{.outcome = DownloadOutcome::paused}); }
    void cancel() override { m_end->set(DownloadResult{.outcome = DownloadOutcome::cancelled}); }

private:
    std::shared_ptr<OneShot<DownloadResult>> m_end;
};

inline DownloadResult failedAfter(std::int64_t bytes, DownloadFailure kind = DownloadFailure::network)
{
    // Error counts add up over a job's passes: this failure's 2 and a completed pass with 1 are
    // reported as 3.
    return DownloadResult{.outcome = DownloadOutcome::failed, .failureKind = kind, .message = "connection reset",
                          .errorCount = 2, .bytesThisRun = bytes};
}

// A pass that received bytes and threw discarded of them away with files that failed
// their check.
inline DownloadResult failedAfterChecks(std::int64_t bytes, std::int64_t discarded, std::set<std::string> failedChecks)
{
    DownloadResult result = failedAfter(bytes, DownloadFailure::integrity);
    result.message = "Emberfall.exe: integrity check failed (attempt 3/3)";
    // Discarded bytes are a part of `bytes`, not an addition: 30 MiB received with 30 MiB
    // discarded leaves no progress.
    result.bytesDiscarded = discarded;
    result.failedChecks = std::move(failedChecks);
    return result;
}

inline FetchedManifest manifestOf(const std::string& version)
{
    FetchedManifest fetched;
    fetched.bytes = "{\"version\":\"" + version + "\"}";
    // The last character fills the whole id, so "1.0.0" and "1.1.0" get the same one: a test that
    // needs two builds sets an id itself. The version must not be empty.
    fetched.buildId = std::string(64, version.back());
    fetched.manifest.version = version;
    fetched.manifest.executable = "Emberfall.exe";
    fetched.manifest.totalBytes = 1234;
    fetched.manifest.files.push_back(ManifestFile{.path = "Emberfall.exe", .size = 1234, .sha256 = std::string(64, 'a')});
    return fetched;
}

class InstallJobsTest : public ControllerTest {
protected:
    InstallJobsTest()
        : errorLog(dir.path())
        , saver(errorLog)
        , reporter([this](const Json& record) { reports.push_back(record); })
    {
        controller->settings.installDir = (games.path()).string();
        GameRecord game = test::gameNamed(kGame, "Emberfall");
        game.version = "1.0.0";
        // The catalogue and the default manifest agree on version and build, so a completed job
        // finds nothing newer and starts no update.
        game.buildId = manifestOf("1.0.0").buildId;
        controller->games = {game};
        controller->hooks.showDownloadFailed = [this](const std::string& gameId, const std::optional<std::string>& d) {
            fatalShown.push_back(gameId + ": " + d.value_or(""));
        };
        makeJobs(dir.path() / "install_job.lock");
    }

    void makeJobs(std::optional<std::filesystem::path> lockFile, bool autoResume = true)
    {
        InstallJobEngine engine;
        engine.fetchManifest = [this](std::string) -> QCoro::Task<std::optional<FetchedManifest>> {
            ++manifestFetches;
            auto answer = std::make_shared<OneShot<int>>();
            // A later fetch replaces this, so only the latest one can be answered; the coroutine's
            // own copy keeps its one-shot alive.
            pendingManifest = answer;
            const int which = co_await answer->wait();
            // The two failures reach the job differently: an exception ends it for good, an empty
            // result makes it retry after 10 s.
            if (which == kVerificationFails)
                throw ManifestVerificationError();
            if (which == kUnreachable)
                co_return std::nullopt;
            // Read only after the answer, so a test may still choose the manifest while the fetch
            // waits.
            co_return nextManifest.value_or(manifestOf(manifestVersion));
        };
        engine.makePass = [this](DownloadInputs inputs, DownloadCallbacks callbacks) -> std::unique_ptr<DownloadPass> {
            passInputs.push_back(std::move(inputs));
            // Callbacks and end belong to the latest pass only, while the inputs of earlier passes
            // stay in the list.
            passCallbacks = std::move(callbacks);
            passEnd = std::make_shared<OneShot<DownloadResult>>();
            return std::make_unique<ScriptedPass>(passEnd);
        };
        engine.downloadBase = [] { return std::string("https://dl.example"); };
        engine.removeObsoleteFiles = [this](std::string folder, Manifest) -> QCoro::Task<void> {
            obsoleteRemovals.push_back(folder);
            co_return;
        };
        engine.writeRegistryEntry = [this](std::string gameId, std::string folder, std::string version) {
            registryWrites.push_back(gameId + " " + version + " " + folder);
        };
        engine.removePartialFolder = [this](std::string folder) -> QCoro::Task<bool> {
            // Only the opening counts, not the value it is set with. Without a gate the real
            // removal starts at once.
            if (removalGate) {
                auto opened = removalGate->wait();
                co_await opened;
            }
            auto removing = removePartialFolder(partialFolderOf(folder));
            co_return co_await removing;
        };
        // Assigning alone would build the new jobs while the old ones still live, both on the same
        // controller.
        jobs.reset();
        jobs = std::make_unique<InstallJobs>(
            InstallJobContext{*controller, errorLog, saver, reporter,
                              [this] {
                                  return InstallStatusInputs{controller->installStore, controller->buildAliases,
                                                             controller->settings.installDir, {}};
                              },
                              std::move(lockFile), autoResume},
            std::move(engine));
        jobs->install();
    }

    // Members declared after `jobs` would otherwise be destroyed before it, while its engine still
    // refers to them.
    ~InstallJobsTest() override { jobs.reset(); }

    static constexpr int kVerifies = 0;
    static constexpr int kVerificationFails = 1;
    static constexpr int kUnreachable = 2;

    void answerManifest(int which = kVerifies)
    {
        ASSERT_TRUE(pendingManifest) << "no manifest fetch is waiting";
        // Emptied before the answer is given: the job may go on to another fetch while events are
        // pumped, and clearing afterwards would lose that one.
        auto answer = std::exchange(pendingManifest, nullptr);
        answer->set(which);
        test::pumpEvents();
    }

    // The manifest verifies and the pass starts (after the record checks, on a worker,
    // when the folder already has a record).
    void answerManifestAndWaitForPass()
    {
        // Counted before the answer, because the pass may already start inside `answerManifest`.
        const std::size_t before = passInputs.size();
        answerManifest();
        waitForPasses(before + 1);
    }

    void endPass(DownloadResult result)
    {
        // A pass that was paused or cancelled has its result already and counts as not running.
        ASSERT_TRUE(passEnd && !passEnd->ready()) << "no pass is running";
        passEnd->set(std::move(result));
        test::pumpEvents();
    }

    // A resumed job checks the folder's record on a worker before its pass starts.
    void waitForPasses(std::size_t count)
    {
        test::pumpUntil([&] { return passInputs.size() >= count; }, 5s);
        // The wait ends at `count` or more, so this also catches a pass too many.
        ASSERT_EQ(passInputs.size(), count);
    }

    std::string folder() const { return (games.path() / "Emberfall").string(); }

    std::string logText() const
    {
        // A log not written yet reads as an empty string.
        std::ifstream in(dir.path() / "download_errors.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

    bool resumeFileExists() const { return std::filesystem::exists(dir.path() / "download_resume.json"); }

    std::vector<std::string> toastTitles() const
    {
        std::vector<std::string> titles;
        for (const Toast& t : toasts)
            titles.push_back(t.title);
        return titles;
    }

    // Needs a current job: completing or cancelling clears it, so check `currentJob` first where
    // it may be gone.
    DownloadJob& job() { return *controller->currentJob; }

    test::TempDir games;
    // Must stay above `saver`, which is constructed from it.
    DownloadErrorLog errorLog;
    ClientRecordSaver saver;
    DownloadReporter reporter;
    std::unique_ptr<InstallJobs> jobs;
    std::shared_ptr<OneShot<int>> pendingManifest;
    std::string manifestVersion = "1.0.0";
    std::optional<FetchedManifest> nextManifest;
    std::shared_ptr<OneShot<DownloadResult>> passEnd;
    std::shared_ptr<OneShot<bool>> removalGate; // when set, partial folders go only once it opens
    std::vector<DownloadInputs> passInputs;
    DownloadCallbacks passCallbacks;
    std::vector<Json> reports;
    std::vector<std::string> fatalShown;
    std::vector<std::string> obsoleteRemovals;
    std::vector<std::string> registryWrites;
    // Goes up when a fetch begins, answered or not. A retry after a failed pass leaves it at 1;
    // one after an unreachable service makes it 2.
    int manifestFetches = 0;
};

} // namespace cvn::test
