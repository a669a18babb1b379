// The install job's life on the manual clock: retries and their growing waits (bytes
// thrown away after a failed check are no progress), diagnostics, interruption by an
// unreachable service, abandoning a build that fails verification, fatal failures, a
// file that keeps failing its check, pause while the manifest is fetched, cancel, what a
// completed job leaves behind (a follow-up update, a waiting Play), the remembered
// download after a restart, and the job lock. The download passes are scripted here
// (each answers what the test says); the real downloader and the service meet the
// jobs in tests/e2e/install_jobs_test.cpp.
#include "install_jobs_fixture.h"

#include "core/files.h"
#include "platform/job_lock.h"

#include <unistd.h>

using namespace std::chrono_literals;

namespace cvn {
namespace {

using namespace test;

// --- Retries ---------------------------------------------------------------------------------

TEST_F(InstallJobsTest, FailedPassesRetryAfterGrowingWaitsThatRestartAfterProgress)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> bytesPerFailure;
        std::vector<int> waits;       // seconds until the retry, per failure
        std::vector<int> reportedAt;  // failures (1-based) that sent a "retrying" record
        std::int64_t discarded = 0;   // of each failure's bytes, thrown away after failed checks
    };
    const std::vector<Case> cases = {
        {"six small failures", {0, 0, 0, 0, 0, 0}, {10, 30, 60, 120, 300, 300}, {1, 3, 6}},
        // The count starts again: the fourth failure is the first of a new series.
        {"2 MiB after three failures", {0, 0, 0, 2 << 20}, {10, 30, 60, 10}, {1, 3, 4}},
        {"100 kB after three failures", {0, 0, 0, 100'000}, {10, 30, 60, 120}, {1, 3}},
        // Bytes that failed their check were thrown away: no progress, however many.
        {"60 MiB each, all of it thrown away", {60 << 20, 60 << 20, 60 << 20, 60 << 20}, {10, 30, 60, 120}, {1, 3},
         60 << 20},
        // Every failure is the first of a new series; the second one's record falls in
        // the diagnostics' 120 s after the first.
        {"60 MiB each, 2 MiB of it kept", {60 << 20, 60 << 20, 60 << 20}, {10, 10, 10}, {1, 3}, 58 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        passInputs.clear();
        jobs->startJob(kGame);
        answerManifestAndWaitForPass();
        std::vector<int> waits;
        std::vector<int> reported;
        for (std::size_t i = 0; i < c.bytesPerFailure.size(); ++i) {
            const std::size_t reportsBefore = reports.size();
            clock.advance(1min); // each pass runs a while before it fails
            DownloadResult failed = failedAfter(c.bytesPerFailure[i]);
            failed.bytesDiscarded = c.discarded;
            endPass(failed);
            ASSERT_TRUE(job().paused && job().interrupted && !job().fatal);
            ASSERT_TRUE(job().nextRetryAt);
            const auto wait = std::chrono::duration_cast<std::chrono::seconds>(*job().nextRetryAt - clock.now());
            waits.push_back(static_cast<int>(wait.count()));
            if (reports.size() > reportsBefore) {
                EXPECT_EQ(reports.back()["outcome"], "retrying");
                EXPECT_EQ(reports.back()["failure"], "network");
                reported.push_back(static_cast<int>(i + 1));
            }
            // Another process sees the retry it waits for, and no retry once it runs.
            const auto holder = [&] { return platform::JobLock::acquire(dir.path() / "install_job.lock").holder; };
            ASSERT_TRUE(holder());
            EXPECT_EQ(holder()->retryAtMs,
                      std::chrono::duration_cast<std::chrono::milliseconds>(job().nextRetryAt->time_since_epoch()).count());
            EXPECT_EQ(holder()->retryReason, "network");
            clock.advance(wait - 1ms);
            ASSERT_TRUE(job().paused) << "resumed before its time";
            clock.advance(1ms);
            ASSERT_FALSE(job().paused) << "not resumed after " << wait.count() << " s";
            EXPECT_FALSE(holder()->retryAtMs);
            waitForPasses(i + 2);
            EXPECT_FALSE(job().interrupted);
            EXPECT_FALSE(job().nextRetryAt);
        }
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(reported, c.reportedAt);
        EXPECT_EQ(manifestFetches, 1) << "every retry reuses the job's manifest";
        jobs->cancelJob();
        test::pumpEvents();
        manifestFetches = 0;
        reports.clear();
        clock.advance(121s); // out of the diagnostics throttle
    }
}

TEST_F(InstallJobsTest, AnUnreachableServiceInterruptsTheJobAndTheRetryFetchesAgain)
{
    jobs->startJob(kGame);
    answerManifest(kUnreachable);
    ASSERT_TRUE(controller->currentJob);
    EXPECT_TRUE(job().paused && job().interrupted);
    // A failed fetch waits as long as the first failed pass does, 10 seconds.
    EXPECT_EQ(job().nextRetryAt, clock.now() + 10s);
    EXPECT_NE(logText().find("] install INTERRUPTED (manifest) for emberfall: Couldn't reach the download server.\n"),
              std::string::npos);
    EXPECT_TRUE(passInputs.empty());
    EXPECT_FALSE(platform::JobLock::acquire(dir.path() / "install_job.lock").lock)
        << "the job waiting for its retry keeps the machine's job";
    clock.advance(10s);
    test::pumpEvents();
    // No manifest was obtained the first time, so the retry has to fetch one. A retry after a
    // failed pass reuses the manifest it already has.
    EXPECT_EQ(manifestFetches, 2);
    answerManifest();
    EXPECT_EQ(passInputs.size(), 1u);
}

TEST_F(InstallJobsTest, AFatalFailureWaitsForThePlayerAndIsReportedOnce)
{
    signIn();
    jobs->startJob(kGame);
    answerManifest();
    // 5 << 20 is 5,242,880 bytes, more than the progress that restarts the waits, yet a full disk
    // still gets no automatic retry.
    DownloadResult full = failedAfter(5 << 20, DownloadFailure::diskFull);
    full.message = "Not enough disk space: 1.2 GB more is needed on /h";
    endPass(full);
    EXPECT_TRUE(job().paused && job().interrupted && job().fatal);
    EXPECT_EQ(job().failureMessage, full.message);
    EXPECT_FALSE(job().nextRetryAt);
    EXPECT_EQ(fatalShown, (std::vector<std::string>{"emberfall: " + full.message}));
    EXPECT_TRUE(platform::JobLock::acquire(dir.path() / "install_job.lock").lock)
        << "a job waiting for the player lets another process run one";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["outcome"], "fatal");
    EXPECT_EQ(reports[0]["failure"], "diskFull");
    // Half an hour is well past the longest retry wait of 300 seconds, so a retry that had been
    // scheduled would have shown up by now.
    clock.advance(30min);
    EXPECT_EQ(passInputs.size(), 1u) << "no automatic retry";
    // Resuming by hand is the way out of a fatal failure, and it clears the failure's fields
    // before the new pass is made.
    jobs->togglePause();
    EXPECT_FALSE(job().fatal || job().interrupted || job().failureMessage || job().failureKind);
    waitForPasses(2);
}

// A file that fails its check pass after pass is damaged where it comes from: on the
// third failed pass in a row the job stops for the player like after a fatal failure.
// A pass that places the file starts its count again, a pass that never reached its
// check leaves the count as it was, and the player's retry starts the job afresh.
TEST_F(InstallJobsTest, AFileThatFailsItsCheckOnThreePassesInARowStopsTheJob)
{
    // Each letter ends one pass (or the wait after one): the file failed its check (F),
    // the pass placed it and failed on another file (P), the pass failed before it
    // reached the file's check (N), the player resumes the waiting job at once (R).
    struct Case {
        const char* name;
        std::string steps;
        int stopsAfterPass; // 0: never stops
    };
    const std::vector<Case> cases = {
        {"three failed checks", "FFF", 3},
        {"the file placed in between", "FFPFF", 0},
        {"a pass that did not reach the check", "FFNF", 4},
        {"the player retries in between", "FFRFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        passInputs.clear();
        fatalShown.clear();
        reports.clear();
        jobs->startJob(kGame);
        answerManifestAndWaitForPass();
        int pass = 0;
        int stoppedAfter = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const char step = c.steps[i];
            if (step == 'R') {
                jobs->togglePause();
                waitForPasses(static_cast<std::size_t>(pass) + 1);
                continue;
            }
            ++pass;
            const std::int64_t bytes = 30 << 20;
            DownloadResult result = step == 'F' ? failedAfterChecks(bytes, bytes, {"Emberfall.exe"})
                                    : step == 'P' ? failedAfter(bytes)
                                                  : failedAfter(0);
            if (step == 'P')
                result.doneHashes["Emberfall.exe"] = std::string(64, 'a');
            endPass(result);
            if (job().fatal) {
                stoppedAfter = pass;
                break;
            }
            ASSERT_TRUE(job().nextRetryAt);
            if (i + 1 < c.steps.size() && c.steps[i + 1] == 'R')
                continue;
            clock.advance(std::chrono::duration_cast<Millis>(*job().nextRetryAt - clock.now()));
            waitForPasses(static_cast<std::size_t>(pass) + 1);
        }
        EXPECT_EQ(stoppedAfter, c.stopsAfterPass);
        if (c.stopsAfterPass > 0) {
            const std::string message = "Emberfall.exe: integrity check failed on 3 downloads in a row";
            EXPECT_TRUE(job().paused && job().interrupted);
            EXPECT_EQ(job().failureKind, DownloadFailure::integrity);
            EXPECT_EQ(job().failureMessage, message);
            EXPECT_FALSE(job().nextRetryAt);
            EXPECT_EQ(fatalShown, (std::vector<std::string>{"emberfall: " + message}));
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back()["outcome"], "fatal");
            EXPECT_EQ(reports.back()["failure"], "integrity");
            EXPECT_EQ(reports.back()["error"], message);
            EXPECT_NE(logText().find("] install INTERRUPTED (integrity) for emberfall: " + message + "\n"),
                      std::string::npos);
            clock.advance(30min);
            EXPECT_EQ(passInputs.size(), static_cast<std::size_t>(pass)) << "no automatic retry";

            // The player's retry starts afresh: one more failed check does not stop it.
            jobs->resumeIfPaused();
            waitForPasses(static_cast<std::size_t>(pass) + 1);
            endPass(failedAfterChecks(1 << 20, 1 << 20, {"Emberfall.exe"}));
            EXPECT_FALSE(job().fatal);
            EXPECT_TRUE(job().nextRetryAt);
        }
        jobs->cancelJob();
        test::pumpEvents();
        clock.advance(121s); // out of the diagnostics throttle
    }
}

// --- Verification, pause, cancel ------------------------------------------------------------------

TEST_F(InstallJobsTest, ABuildThatFailsVerificationEndsTheJobAndTouchesNothing)
{
    jobs->startJob(kGame);
    // The download is remembered from the start, before the manifest has arrived, so the check
    // further down shows a real removal.
    EXPECT_TRUE(resumeFileExists());
    answerManifest(kVerificationFails);
    EXPECT_FALSE(controller->currentJob);
    EXPECT_FALSE(resumeFileExists());
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Download failed"}));
    EXPECT_EQ(toasts[0].message, "This build failed verification.");
    EXPECT_EQ(controller->games[0].status, GameStatus::notInstalled);
    EXPECT_FALSE(std::filesystem::exists(folder()));
    // Longer than any retry wait: a failed verification ends the job for good and is not treated
    // as an interruption.
    clock.advance(10min);
    EXPECT_EQ(manifestFetches, 1);
}

TEST_F(InstallJobsTest, PausingWhileTheManifestIsFetchedStopsThePassAndResumingReusesIt)
{
    jobs->startJob(kGame);
    jobs->togglePause();
    // The pause does not abandon the fetch. Its answer is still accepted and kept, which is why
    // resuming leaves the fetch count at 1.
    answerManifest();
    EXPECT_TRUE(passInputs.empty()) << "a paused job starts no download";
    EXPECT_TRUE(job().paused);
    jobs->togglePause();
    test::pumpEvents();
    EXPECT_EQ(manifestFetches, 1);
    ASSERT_EQ(passInputs.size(), 1u);
    // The address is built from the download base, the game's id, the manifest's version, the word
    // files and the file's path.
    EXPECT_EQ(passInputs[0].fileUrl(passInputs[0].manifest.files[0]),
              "https://dl.example/emberfall/1.0.0/files/Emberfall.exe");
}

TEST_F(InstallJobsTest, PausingDuringTheOneTimeCheckStopsBeforeThePlanAndResumingFinishesIt)
{
    // Two files an older launcher recorded as state files that the build treats as
    // content: the one-time check hashes them, one at a time.
    FetchedManifest fetched = manifestOf("1.0.0");
    fetched.manifest.files.clear();
    ClientRecord record{.version = "0.9.0", .buildId = std::string(64, '9')};
    for (const std::string name : {"a.dds", "b.dds"}) {
        const auto path = std::filesystem::path(folder()) / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the size and hash taken
        // next see the whole content.
        std::ofstream(path) << "content of " << name;
        fetched.manifest.files.push_back(
            ManifestFile{.path = name,
                         .size = static_cast<std::int64_t>(std::filesystem::file_size(path)),
                         .sha256 = sha256OfFile(path.string())});
        // The last argument marks the entry as a state file. The check clears it once the file
        // proves to be the build's content, and the assertions below use that flag to tell which
        // files were reached.
        putEntry(record, name, ClientFileEntry{std::string(64, '0'), std::nullopt, true});
    }
    ASSERT_TRUE(writeClientRecord(folder(), record));
    nextManifest = fetched;

    // The player pauses as soon as the first file is hashed.
    CheckProgress& progress = jobs->checkProgress();
    bool pausedOnce = false;
    progress.notify = [&] {
        // The exchange lets the toggle through once. A second toggle at the next progress notice
        // would resume the job instead of leaving it paused.
        if (progress.fraction > 0 && !std::exchange(pausedOnce, true))
            jobs->togglePause();
    };
    jobs->startJob(kGame);
    answerManifest();
    // Waiting for the pause alone would be too early, because the job is marked paused while the
    // check is still winding down; the token being gone shows that it has ended.
    test::pumpUntil([&] { return controller->currentJob && job().paused && !progress.token; }, 5s);
    test::pumpEvents();
    EXPECT_TRUE(passInputs.empty()) << "a paused job makes no plan and starts no download";
    // A pause is an ordinary way for the check to stop, so it must not be logged as a failure.
    EXPECT_EQ(logText().find("one-time check stopped"), std::string::npos);
    const auto checked = readClientRecord(folder());
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->files.at("a.dds").state, false) << "the file being hashed is finished";
    EXPECT_EQ(checked->files.at("b.dds").state, true) << "the next one waits for the resume";

    jobs->togglePause();
    waitForPasses(1);
    EXPECT_EQ(manifestFetches, 1);
    // One file was proved before the pause and the other after it, and the plan has to include
    // both.
    EXPECT_EQ(passInputs[0].verifiedHashes.size(), 2u) << "the plan proved both files";
}

TEST_F(InstallJobsTest, PausingARunningPassRemembersThePlayersPause)
{
    jobs->startJob(kGame);
    answerManifest();
    // 400 of 1000 bytes gives the 40 percent expected next, and the same 400 must turn up in the
    // remembered download.
    passCallbacks.progress(400, 1000, 50);
    EXPECT_EQ(job().percent, 40.0);
    jobs->togglePause();
    test::pumpEvents();
    ASSERT_TRUE(controller->rememberedDownload.remembered());
    EXPECT_TRUE(controller->rememberedDownload.remembered()->paused);
    EXPECT_EQ(controller->rememberedDownload.remembered()->received, 400);
    EXPECT_FALSE(jobs->passRunning());
    jobs->togglePause();
    // The paused pass has ended for good, so resuming makes a second one.
    waitForPasses(2);
    EXPECT_FALSE(controller->rememberedDownload.remembered()->paused);
}

TEST_F(InstallJobsTest, CancellingADownloadLeavesNoPartialFolderAndNoResumeFile)
{
    // The scripted pass writes nothing to disk, so the half-finished download is laid out by hand.
    std::filesystem::create_directories(partialFolderOf(folder()) / "data");
    std::ofstream(partialFolderOf(folder()) / "data" / "pack.bin") << "half";
    jobs->startJob(kGame);
    answerManifest();
    EXPECT_TRUE(resumeFileExists());
    jobs->cancelJob();
    EXPECT_FALSE(controller->currentJob);
    // The job itself is gone as soon as cancelJob() returns, but the folder's removal may still be
    // under way, so it is waited for.
    test::pumpUntil([&] { return !std::filesystem::exists(partialFolderOf(folder())); }, 5s);
    EXPECT_FALSE(std::filesystem::exists(partialFolderOf(folder())));
    EXPECT_FALSE(resumeFileExists());
    EXPECT_EQ(controller->games[0].status, GameStatus::notInstalled);
    EXPECT_FALSE(jobs->passRunning());
}

TEST_F(InstallJobsTest, AJobStartedAgainRightAfterACancelWaitsUntilTheOldPartialFilesAreGone)
{
    removalGate = std::make_shared<OneShot<bool>>(); // a removal that takes a while (a file held by a scanner)
    std::filesystem::create_directories(partialFolderOf(folder()));
    std::ofstream(partialFolderOf(folder()) / "pack.bin") << "half";
    jobs->startJob(kGame);
    answerManifestAndWaitForPass();
    jobs->cancelJob();
    test::pumpEvents();
    jobs->startJob(kGame); // the player installs the game again at once
    test::pumpEvents();
    // The count is still that of the first job: the second start is held back before its fetch.
    // Otherwise the old removal could delete files the new download had just written.
    EXPECT_EQ(manifestFetches, 1) << "the new job started while the old partial folder was being removed";
    // The cancelled job counts as running until its removal is finished, even though its pass has
    // ended.
    EXPECT_TRUE(jobs->passRunning());

    removalGate->set(true);
    ASSERT_TRUE(test::pumpUntil([&] { return manifestFetches == 2; }, 5s));
    EXPECT_FALSE(std::filesystem::exists(partialFolderOf(folder())));
    answerManifestAndWaitForPass();
    EXPECT_EQ(passInputs.back().gameFolder, folder());
}

// --- Completion ----------------------------------------------------------------------------------

TEST_F(InstallJobsTest, ACompletedJobRecordsTheInstallEverywhere)
{
    signIn();
    jobs->startJob(kGame);
    answerManifest();
    endPass(failedAfter(0));
    clock.advance(10s);
    waitForPasses(2);
    passCallbacks.fileDone("Emberfall.exe", std::string(64, 'a'));
    endPass(DownloadResult{.outcome = DownloadOutcome::completed, .errorCount = 1});
    EXPECT_FALSE(controller->currentJob);
    EXPECT_FALSE(resumeFileExists());
    EXPECT_EQ(controller->installStore.installedVersion(kGame), "1.0.0");
    EXPECT_EQ(controller->installStore.executableOf(kGame), "Emberfall.exe");
    EXPECT_EQ(controller->games[0].status, GameStatus::installed);
    EXPECT_EQ(obsoleteRemovals, (std::vector<std::string>{folder()}));
    EXPECT_EQ(registryWrites, (std::vector<std::string>{"emberfall 1.0.0 " + folder()}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder()) / ".corvane" / "install.json"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder()) / ".corvane" / "manifest.json"));
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Installed"}));
    EXPECT_EQ(passInputs[0].sourceFolder, "") << "nothing to copy from: the game was not installed";
    EXPECT_EQ(passInputs[0].rateLimit, controller->downloadRate) << "the run keeps to the live speed limit";
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1]["outcome"], "completed");
    EXPECT_EQ(reports[1]["errors"], 3);
}

// A move of the installed game into another folder that completes: the new folder
// holds the game and the old one still holds the old copy; answers the offer's toast.
class OldCopyTest : public InstallJobsTest {
protected:
    Toast moveAndTakeOffer()
    {
        std::filesystem::create_directories(oldFolder);
        EXPECT_TRUE(writeFileInPlace(oldFolder / "Emberfall.exe", "the game"));
        controller->installStore.recordInstall(kGame, "1.0.0", std::nullopt, "Emberfall.exe", 8);
        signIn();
        jobs->startJob(kGame, newFolder.string());
        answerManifestAndWaitForPass();
        std::filesystem::create_directories(newFolder);
        EXPECT_TRUE(writeFileInPlace(newFolder / "Emberfall.exe", "the game"));
        endPass(DownloadResult{.outcome = DownloadOutcome::completed});
        EXPECT_FALSE(toasts.empty());
        return toasts.empty() ? Toast{} : toasts[0];
    }

    // Presses the offer and waits for the answer toast.
    const Toast& press(const Toast& offer)
    {
        const std::size_t before = toasts.size();
        EXPECT_TRUE(offer.action);
        if (offer.action)
            offer.action();
        test::pumpUntil([&] { return toasts.size() > before; }, 5s);
        EXPECT_GT(toasts.size(), before) << "the press was not answered";
        return toasts.back();
    }

    const std::filesystem::path oldFolder = folder();
    const std::filesystem::path newFolder = games.path() / "elsewhere" / "Emberfall";
};

TEST_F(OldCopyTest, AMoveCopiesFromTheOldFolderAndThenOffersToRemoveIt)
{
    std::filesystem::create_directories(oldFolder);
    ASSERT_TRUE(writeFileInPlace(oldFolder / "Emberfall.exe", "the game"));
    controller->installStore.recordInstall(kGame, "1.0.0", std::nullopt, "Emberfall.exe", 8);
    signIn();

    jobs->startJob(kGame, newFolder.string());
    answerManifestAndWaitForPass();
    EXPECT_EQ(passInputs[0].gameFolder, newFolder.string());
    EXPECT_EQ(passInputs[0].sourceFolder, oldFolder.string());
    passCallbacks.copied("Emberfall.exe", 8);
    EXPECT_EQ(job().copied, 8);
    std::filesystem::create_directories(newFolder);
    ASSERT_TRUE(writeFileInPlace(newFolder / "Emberfall.exe", "the game"));
    endPass(DownloadResult{.outcome = DownloadOutcome::completed});

    EXPECT_EQ(controller->installStore.folderOf(kGame), newFolder.string());
    ASSERT_EQ(toastTitles(), (std::vector<std::string>{"Emberfall moved", "Installed"}));
    const Toast offer = toasts[0];
    EXPECT_EQ(offer.message, "The old copy in " + oldFolder.string() + " is no longer used.");
    EXPECT_EQ(offer.actionLabel, "REMOVE OLD COPY");
    EXPECT_TRUE(offer.sticky);
    EXPECT_TRUE(std::filesystem::exists(oldFolder)) << "the move leaves the old folder until the player says so";
    EXPECT_EQ(press(offer).title, "Old copy removed");
    EXPECT_FALSE(std::filesystem::exists(oldFolder));
    EXPECT_TRUE(std::filesystem::exists(newFolder / "Emberfall.exe"));
}

// The toast stays up while the removal runs on a worker: pressing it again then must
// not start a second removal (which would report twice, or fail on a folder half gone).
TEST_F(OldCopyTest, ASecondPressWhileTheRemovalRunsDoesNothing)
{
    const Toast offer = moveAndTakeOffer();
    ASSERT_TRUE(offer.action);
    const std::size_t before = toasts.size();

    offer.action();
    offer.action();
    test::pumpUntil([&] { return toasts.size() > before && !std::filesystem::exists(oldFolder); }, 5s);
    test::pumpUntil([&] { return toasts.size() > before + 1; }, 200ms); // a second answer, if any

    std::vector<std::string> answers;
    for (std::size_t i = before; i < toasts.size(); ++i)
        answers.push_back(toasts[i].title);
    EXPECT_EQ(answers, std::vector<std::string>{"Old copy removed"});
    EXPECT_FALSE(std::filesystem::exists(oldFolder));
}

// What held when the offer was made is asked again when the press starts the removal:
// each change since keeps the old copy, with a toast that says why.
enum class SinceTheOffer {
    movedBack, uninstalled, newFolderLostTheGame, leftTheCatalogue, repairRuns, anotherGameInstalledInside,
    anotherGameDownloadingInside
};

struct OldCopyChange {
    const char* name;
    SinceTheOffer change;
    std::string because; // completes "The old copy in <folder> was kept: "; {new} is the new folder
};

void PrintTo(const OldCopyChange& change, std::ostream* out) { *out << change.name; }

class OldCopyCheckTest : public OldCopyTest, public ::testing::WithParamInterface<OldCopyChange> {
protected:
    void make(SinceTheOffer change)
    {
        switch (change) {
        case SinceTheOffer::movedBack:
            controller->installStore.recordInstall(kGame, "1.0.0", oldFolder.string(), "Emberfall.exe", 8);
            break;
        case SinceTheOffer::uninstalled:
            controller->installStore.remove(kGame);
            break;
        case SinceTheOffer::newFolderLostTheGame:
            std::filesystem::remove(newFolder / "Emberfall.exe");
            break;
        case SinceTheOffer::leftTheCatalogue:
            controller->games.clear();
            break;
        case SinceTheOffer::repairRuns:
            jobs->startJob(kGame);
            break;
        case SinceTheOffer::anotherGameInstalledInside:
            controller->games.push_back(test::gameNamed("skyreach", "Skyreach"));
            std::filesystem::create_directories(oldFolder / "Skyreach");
            ASSERT_TRUE(writeFileInPlace(oldFolder / "Skyreach" / "Skyreach.exe", "another game"));
            controller->installStore.recordInstall("skyreach", "1.0.0", (oldFolder / "Skyreach").string(),
                                                   "Skyreach.exe", 12);
            break;
        case SinceTheOffer::anotherGameDownloadingInside:
            controller->games.push_back(test::gameNamed("skyreach", "Skyreach"));
            jobs->startJob("skyreach", (oldFolder / "Skyreach").string());
            ASSERT_TRUE(controller->currentJob);
            break;
        }
    }
};

TEST_P(OldCopyCheckTest, ThePressChecksAgainThatTheOldFolderIsStillAnUnusedOldCopy)
{
    const Toast offer = moveAndTakeOffer();
    make(GetParam().change);

    const Toast& answer = press(offer);
    std::string because = GetParam().because;
    if (const std::size_t at = because.find("{new}"); at != std::string::npos)
        because.replace(at, 5, newFolder.string());
    EXPECT_EQ(answer.title, "Old copy kept");
    EXPECT_EQ(answer.message, "The old copy in " + oldFolder.string() + " was kept: " + because);
    EXPECT_TRUE(std::filesystem::exists(oldFolder / "Emberfall.exe"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OldCopyCheckTest,
    ::testing::Values(
        OldCopyChange{"MovedBack", SinceTheOffer::movedBack, "Emberfall uses it again."},
        OldCopyChange{"Uninstalled", SinceTheOffer::uninstalled, "Emberfall is not installed."},
        OldCopyChange{"NewFolderLostTheGame", SinceTheOffer::newFolderLostTheGame,
                      "Emberfall's folder {new} no longer holds the game."},
        OldCopyChange{"LeftTheCatalogue", SinceTheOffer::leftTheCatalogue, "Emberfall is no longer in the library."},
        OldCopyChange{"RepairRuns", SinceTheOffer::repairRuns, "a download of Emberfall is running."},
        OldCopyChange{"AnotherGameInstalledInside", SinceTheOffer::anotherGameInstalledInside,
                      "Skyreach is installed inside it or around it."},
        OldCopyChange{"AnotherGameDownloadingInside", SinceTheOffer::anotherGameDownloadingInside,
                      "Skyreach is downloading inside it or around it."}),
    [](const ::testing::TestParamInfo<OldCopyChange>& info) { return std::string(info.param.name); });

TEST_F(InstallJobsTest, ANewVersionPublishedDuringTheDownloadStartsTheUpdate)
{
    // The catalogue already lists 1.1.0 under another build id while the fetched manifest is still
    // 1.0.0, so the job finishes with a build that is no longer current.
    controller->games[0].version = "1.1.0";
    controller->games[0].buildId = std::string(64, 'f');
    jobs->startJob(kGame);
    answerManifest();
    endPass(DownloadResult{.outcome = DownloadOutcome::completed});
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"Updating Emberfall"}));
    EXPECT_EQ(toasts[0].message, "Version 1.1.0 came out during the download. Fetching the changes now.");
    ASSERT_TRUE(controller->currentJob);
    // The second fetch is left unanswered; starting it is all this test needs from the update.
    EXPECT_EQ(manifestFetches, 2) << "the update fetches the new manifest";
}

TEST_F(InstallJobsTest, AWaitingPlayStartsTheGameOnlyWhileYoungerThanHalfAnHour)
{
    struct Case {
        std::chrono::minutes age;
        std::string toast;
        int plays;
    };
    // The two ages lie one minute either side of the limit. The second round runs on the game the
    // first one installed, so its pass starts only after the record checks.
    for (const Case& c : {Case{29min, "Starting Emberfall", 1}, Case{31min, "Installed", 0}}) {
        toasts.clear();
        int plays = 0;
        // The handler holds a reference to this round's counter, so each round has to install its
        // own.
        controller->services.play = [&plays](const std::string&, int attempt) {
            EXPECT_EQ(attempt, 2);
            ++plays;
        };
        jobs->startJob(kGame);
        answerManifestAndWaitForPass();
        // Stamped after the pass has started, so the clock step below is the request's whole age
        // when the job completes.
        controller->pendingLaunch = PendingLaunch{clock.now(), kGame, 2};
        clock.advance(c.age);
        endPass(DownloadResult{.outcome = DownloadOutcome::completed});
        EXPECT_EQ(toastTitles(), (std::vector<std::string>{c.toast}));
        EXPECT_EQ(plays, c.plays);
        // The request is dropped in both rounds, so one that is too old can't start the game after
        // some later job.
        EXPECT_FALSE(controller->pendingLaunch);
    }
}

// --- After a restart -------------------------------------------------------------------------------

TEST_F(InstallJobsTest, ARememberedDownloadComesBackPausedAndResumesOnlyIfThePlayerHadNotPausedIt)
{
    for (const bool pausedByPlayer : {true, false}) {
        SCOPED_TRACE(pausedByPlayer ? "paused by the player" : "interrupted");
        // 250 bytes received of 1000 gives the 25 percent shown on the restored job. Only the
        // player's pause differs between the rounds.
        controller->rememberedDownload.save(ResumeRecord{kGame, std::nullopt, true, pausedByPlayer, 250, 1000});
        jobs->restoreRemembered();
        ASSERT_TRUE(controller->currentJob);
        EXPECT_TRUE(job().paused) << "nobody is signed in yet";
        EXPECT_EQ(job().percent, 25.0);
        EXPECT_EQ(controller->games[0].status, GameStatus::installing);
        signIn();
        controller->services.resumeRememberedDownload();
        EXPECT_EQ(job().paused, pausedByPlayer);
        EXPECT_EQ(manifestFetches, pausedByPlayer ? 0 : 1);
        jobs->cancelJob();
        test::pumpEvents();
        // Signs out again, because the next round expects a restored job to wait for a sign-in.
        controller->accessToken.reset();
        manifestFetches = 0;
        pendingManifest.reset();
    }
}

TEST_F(InstallJobsTest, ARememberedDownloadOfAGameThatIsNotLiveIsForgotten)
{
    controller->games[0].availability = "maintenance";
    controller->rememberedDownload.save(ResumeRecord{kGame, std::nullopt, true, false, 0, 0});
    jobs->restoreRemembered();
    EXPECT_FALSE(controller->currentJob);
    // Forgetting includes deleting the file, so the next start doesn't find the download again.
    EXPECT_FALSE(resumeFileExists());
}

TEST_F(InstallJobsTest, TheCommandLineResumesNothingOnItsOwn)
{
    makeJobs(dir.path() / "install_job.lock", false);
    // Signed in and not paused by the player, the download would resume under the default setting,
    // so autoResume is the one thing holding it back here.
    signIn();
    controller->rememberedDownload.save(ResumeRecord{kGame, std::nullopt, true, false, 0, 0});
    jobs->restoreRemembered();
    controller->services.resumeRememberedDownload();
    EXPECT_TRUE(job().paused);
    EXPECT_EQ(manifestFetches, 0);
}

// --- One job per machine ------------------------------------------------------------------------------

TEST_F(InstallJobsTest, AJobHeldElsewhereIsNotStartedAndTheHolderIsNamed)
{
    // The test takes the lock in its own process, which is why the toast is expected to name this
    // process's id.
    platform::JobLockAttempt other = platform::JobLock::acquire(dir.path() / "install_job.lock");
    ASSERT_TRUE(other.lock);
    jobs->startJob(kGame);
    EXPECT_FALSE(controller->currentJob);
    EXPECT_EQ(controller->games[0].status, GameStatus::notInstalled);
    ASSERT_EQ(toastTitles(), (std::vector<std::string>{"Download already running"}));
    EXPECT_NE(toasts[0].message->find("(process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << *toasts[0].message;

    // The refused start left no job behind, so once the lock is free the same call has to work.
    other.lock.reset();
    jobs->startJob(kGame);
    ASSERT_TRUE(controller->currentJob);
    answerManifest();
    jobs->togglePause();
    // The pause ends the pass through its one-shot, and the events have to run before the job has
    // dealt with that and given up the lock.
    test::pumpEvents();
    EXPECT_TRUE(platform::JobLock::acquire(dir.path() / "install_job.lock").lock)
        << "a paused job lets another process run one";
}

// The job announces through the machine's job lock the limit it runs with: the one the
// transfer thread keeps to when it took the lock, and again at every pass.
TEST_F(InstallJobsTest, AJobAnnouncesTheLimitItRunsWithThroughTheJobLock)
{
    const auto lockFile = dir.path() / "install_job.lock";
    signIn();
    controller->downloadRate->set(2'097'152); // `cvn install --limit 2`
    jobs->startJob(kGame);
    std::optional<platform::JobLockHolder> seen = platform::JobLock::acquire(lockFile).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->limitBytesPerSecond, 2'097'152);

    controller->updateSettings([](Settings& s) { s.downloadLimit = 12.5; });
    answerManifestAndWaitForPass();
    seen = platform::JobLock::acquire(lockFile).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->limitBytesPerSecond, 13'107'200) << "the pass runs under the setting now";
}

// The window shows a job that another process runs (here a second lock handle and a
// second store stand for `cvn install --limit 4` in a terminal): who runs it, the limit
// it announced, and its progress from the remembered download it keeps, looked at
// again every 5 s until the lock is free.
TEST_F(InstallJobsTest, AJobAnotherProcessRunsShowsItsHolderItsLimitAndItsProgress)
{
    platform::JobLockAttempt other = platform::JobLock::acquire(dir.path() / "install_job.lock");
    ASSERT_TRUE(other.lock);
    other.lock->announceLimit(4'194'304);
    ResumeStore theirs = ResumeStore::load(dir.path());
    ASSERT_TRUE(theirs.save(ResumeRecord{kGame, std::nullopt, true, false, 250, 1000}));
    controller->rememberedDownload = ResumeStore::load(dir.path());
    controller->updateSettings([](Settings& s) { s.downloadLimit = 12.5; });

    jobs->restoreRemembered();
    signIn();
    controller->services.resumeRememberedDownload();
    ASSERT_TRUE(controller->currentJob);
    EXPECT_TRUE(job().paused);
    ASSERT_TRUE(job().heldElsewhere);
    EXPECT_EQ(job().heldElsewhere->processId, static_cast<std::int64_t>(::getpid()));
    EXPECT_EQ(job().heldElsewhere->limitBytesPerSecond, 4'194'304);
    EXPECT_EQ(job().percent, 25.0);
    EXPECT_EQ(manifestFetches, 0) << "nothing runs here";

    ASSERT_TRUE(theirs.save(ResumeRecord{kGame, std::nullopt, true, false, 600, 1000}));
    other.lock->announceLimit(0); // its limit is lifted
    clock.advance(4900ms);
    EXPECT_EQ(job().percent, 25.0);
    clock.advance(100ms);
    EXPECT_EQ(job().percent, 60.0);
    ASSERT_TRUE(job().heldElsewhere);
    EXPECT_EQ(job().heldElsewhere->limitBytesPerSecond, 0);

    other.lock.reset();
    clock.advance(5s);
    EXPECT_FALSE(job().heldElsewhere) << "the other process let the job go";
    EXPECT_TRUE(job().paused);
}

// When the other process lets its job go, the window shows what it left: a job it
// paused stays paused here (Resume goes on from its files); one it completed or
// cancelled ends here too, and the game is as installs.json now records it.
TEST_F(InstallJobsTest, WhenAnotherProcessLetsItsJobGoTheWindowShowsWhatItLeft)
{
    const struct {
        const char* name;
        bool pausedThere;
        bool installedThere;
        GameStatus status;
    } cases[] = {
        {"paused there", true, false, GameStatus::installing},
        {"completed there", false, true, GameStatus::installed},
        {"cancelled there", false, false, GameStatus::notInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::JobLockAttempt other = platform::JobLock::acquire(dir.path() / "install_job.lock");
        ASSERT_TRUE(other.lock);
        ResumeStore theirs = ResumeStore::load(dir.path());
        ASSERT_TRUE(theirs.save(ResumeRecord{kGame, std::nullopt, true, false, 250, 1000}));
        controller->rememberedDownload = ResumeStore::load(dir.path());
        jobs->restoreRemembered();
        ASSERT_TRUE(controller->currentJob);
        ASSERT_TRUE(job().heldElsewhere);

        if (!c.pausedThere)
            theirs.forget();
        if (c.installedThere)
            InstallStore::load(dir.path()).recordInstall(kGame, "1.0.0", std::nullopt, "Emberfall.exe", 1234);
        other.lock.reset();
        clock.advance(5s);
        EXPECT_EQ(controller->currentJob.has_value(), c.pausedThere);
        EXPECT_EQ(controller->games[0].status, c.status);
        EXPECT_EQ(controller->installStore.installedVersion(kGame).has_value(), c.installedThere);
        EXPECT_EQ(controller->rememberedDownload.remembered().has_value(), c.pausedThere);

        if (controller->currentJob)
            jobs->cancelJob();
        controller->installStore.remove(kGame);
    }
}

} // namespace
} // namespace cvn
