/*
 * Runs one install job at a time, from the request to the recorded install, and answers the
 * controller's job services. startJob takes the lock shared with other processes and creates the
 * job; drive gets the manifest and checks the folder; runPass downloads; complete records the
 * build, while a failed pass leaves the job paused, with a retry timer unless the failure is
 * fatal. These steps are coroutines, so after waiting they compare their Ticket with m_jobSerial
 * and m_driveSerial before touching the job. m_passRunning keeps a second pass from starting while
 * the previous one still holds its files.
 */
#include "app/install_jobs.h"

#include "app/launcher_controller.h"
#include "app/old_copy_offer.h"
#include "catalogue/build_alias_map.h"
#include "core/paths.h"
#include "core/version_compare.h"
#include "install/background_checks.h"
#include "install/client_record_cache.h"
#include "install/download_error.h"
#include "install/download_messages.h"
#include "install/game_folder.h"
#include "install/manifest_verification.h"
#include "install/resume_store.h"
#include "install/stored_manifest.h"

#include <exception>
#include <set>

namespace cvn {
namespace {

// How often a job another process runs is looked at again (as often as the queue looks
// whether that process's job has ended).
constexpr Millis kHeldElsewhereLook{5000};

// Being a key of the map is enough to count as banned; the ban's details are not looked at.
std::set<std::string> bannedIds(const std::map<std::string, BanState>& bans)
{
    std::set<std::string> ids;
    for (const auto& [gameId, ban] : bans)
        ids.insert(gameId);
    return ids;
}

// Counts, per file, the failed passes in a row whose check of it failed (a file the
// pass placed starts again from nothing); answers a file that keeps failing, if any.
std::optional<std::string> countFailedChecks(std::map<std::string, int>& counts, const DownloadResult& result)
{
    // Cleared before the failures are counted, so a file that was placed in this pass loses its
    // old count and one failing in the same result starts again at 1.
    for (const auto& [path, sha256] : result.doneHashes)
        counts.erase(path);
    std::optional<std::string> corrupt;
    // A path not yet in the map starts at 0, so its first failure is judged as 1. All failures are
    // counted even after a corrupt file is found; the first one found is the one reported.
    for (const std::string& path : result.failedChecks)
        if (fileKeepsFailingItsCheck(++counts[path]) && !corrupt)
            corrupt = path;
    return corrupt;
}

// Moves the value out and erases the entry, so a second call with the same key finds nothing.
// drive relies on this to use a handed-over check only once.
template <typename Map>
auto takeEntry(Map& map, const std::string& key) -> std::optional<typename Map::mapped_type>
{
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    auto value = std::move(found->second);
    map.erase(found);
    return value;
}

} // namespace

std::filesystem::path jobLockFile(const std::filesystem::path& dataFolder)
{
    return dataFolder / "install_job.lock";
}

std::string jobLockHeldText(const platform::JobLockHolder& holder)
{
    // A process id of zero or less means the holder could not be identified, so the text names
    // neither program nor process.
    if (holder.processId <= 0)
        return "Another Corvane program on this PC is installing a game. Wait for it to finish, then try again.";
    const std::string program = holder.program.empty() ? std::string("Another Corvane program") : holder.program;
    return program + " (process " + std::to_string(holder.processId) +
           ") is installing a game on this PC. Wait for it to finish, then try again.";
}

InstallJobs::InstallJobs(InstallJobContext context, InstallJobEngine engine)
    : m_controller(context.controller)
    , m_errorLog(context.errorLog)
    , m_saver(context.saver)
    , m_reporter(context.reporter)
    , m_statusInputs(std::move(context.statusInputs))
    , m_lockFile(std::move(context.lockFile))
    , m_autoResume(context.autoResume)
    , m_engine(std::move(engine))
{
    // The one-time check reports through m_checkProgress, and this lets its progress reach the
    // screens.
    m_checkProgress.notify = [this] { m_controller.notify(); };
}

InstallJobs::~InstallJobs() = default;

void InstallJobs::install()
{
    // The services call back into this object, so it must outlive their use. They are thin
    // wrappers: the rules about locks, queues and stale work sit in the methods they call.
    ControllerServices& s = m_controller.services;
    s.startJob = [this](const std::string& gameId, std::optional<std::string> folder, bool trustRecord,
                        std::optional<HandedOverCheck> handedOver) {
        startJob(gameId, std::move(folder), trustRecord, std::move(handedOver));
    };
    s.togglePause = [this] { togglePause(); };
    s.resumeJobIfPaused = [this] { resumeIfPaused(); };
    s.cancelJob = [this] { cancelJob(); };
    s.adoptVerifiedBuild = [this](std::string gameId, std::string folder, std::optional<ClientRecord> record,
                                  FetchedManifest fetched, PlanResult plan) {
        return adoptVerifiedBuild(std::move(gameId), std::move(folder), std::move(record), std::move(fetched),
                                  std::move(plan));
    };
    s.resumeInterruptedDownload = [this] {
        // Only a job stopped by a failure is resumed here; one the player paused stays paused.
        const auto& job = m_controller.currentJob;
        if (job && job->interrupted)
            resumeIfPaused();
    };
    s.resumeRememberedDownload = [this] {
        tryAutoResume();
        startNextQueued(); // games queued before the last stop start once signed in
    };
    s.activeDownloadGameId = [this]() -> std::optional<std::string> {
        if (m_controller.currentJob)
            return m_controller.currentJob->gameId;
        return std::nullopt;
    };
    s.restoreRememberedDownload = [this] { restoreRemembered(); };
    s.startInstallInFolder = [this](const std::string& gameId, const std::string& folder) {
        startJob(gameId, folder);
    };
    s.endActiveJob = [this] { endActiveJob(); };
}

// --- Checks of currency ---------------------------------------------------------------

bool InstallJobs::isCurrent(const Ticket& ticket) const
{
    // After a cancel there is no current job, and a job started later has a higher serial, so work
    // left over from the old job fails one test or the other.
    return m_controller.currentJob && ticket.job == m_jobSerial;
}

bool InstallJobs::isRunning(const Ticket& ticket) const
{
    // Pausing and resuming keeps the job serial but starts a new driver. With job 4 and drivers 7
    // and 8, the ticket {4, 7} is still current but no longer running, which stops driver 7 from
    // starting a pass beside driver 8.
    return isCurrent(ticket) && ticket.drive == m_driveSerial && !m_controller.currentJob->paused;
}

std::string jobFolderFor(const LauncherController& controller, const GameRecord& game)
{
    // A folder chosen for this job wins over the recorded one, since the store learns of it only
    // when the build is complete. Erasing the job's install options therefore changes the answer.
    const auto options = controller.installOptions.find(game.id);
    if (options != controller.installOptions.end() && options->second.folder)
        return *options->second.folder;
    return gameFolder(game, controller.installStore, controller.settings.installDir);
}

ClientRecord& InstallJobs::recordFor(const std::string& folder)
{
    // Puts an empty record in the cache when there is none, so callers can write to the result at
    // once. The reference points into the cache; after a wait, callers ask again instead of
    // keeping it.
    if (ClientRecord* cached = m_controller.clientRecords.find(folder))
        return *cached;
    return m_controller.clientRecords.put(folder, ClientRecord{});
}

// --- The job lock -------------------------------------------------------------------------

bool InstallJobs::takeLock(const std::function<void()>& whenHeldElsewhere)
{
    // With no lock file configured jobs run without a lock, and a lock already held serves the
    // next job too.
    if (!m_lockFile || m_lock)
        return true;
    std::error_code ignored;
    std::filesystem::create_directories(m_lockFile->parent_path(), ignored); // a failure shows in the error below
    platform::JobLockAttempt attempt = platform::JobLock::acquire(*m_lockFile);
    if (attempt.lock) {
        m_lock = std::move(attempt.lock);
        // Published for other processes that look at the lock while this job runs.
        m_lock->announceLimit(m_controller.downloadRate->bytesPerSecond());
        return true;
    }
    // Held by another process: the caller's fallback, such as queueing the game, replaces the
    // error toast.
    if (attempt.holder) {
        if (whenHeldElsewhere)
            whenHeldElsewhere();
        else
            m_controller.toastError("Download already running", jobLockHeldText(*attempt.holder));
        return false;
    }
    // Without a lock file another process might write the same folder: start nothing.
    m_controller.toastError("Download failed", "The launcher could not reserve its data folder for the download (" +
                                                   attempt.error + ").");
    return false;
}

void InstallJobs::releaseLockWhenIdle()
{
    // A job waiting for its automatic retry still owns the machine's job; one paused
    // by the player or stopped by a fatal failure waits for the player and lets
    // another process run one meanwhile.
    const auto& job = m_controller.currentJob;
    const bool active = job && (!job->paused || (job->interrupted && !job->fatal));
    // A pass that is still stopping keeps the lock even when its job is gone, because it may still
    // be writing to the folder. afterPass calls here again once it has ended.
    if (!m_passRunning && !active)
        m_lock.reset();
}

// --- Starting, pausing, resuming, cancelling ---------------------------------------------------

void InstallJobs::startJob(const std::string& gameId, std::optional<std::string> chosenFolder, bool trustRecord,
                           std::optional<HandedOverCheck> handedOver)
{
    LauncherController& c = m_controller;
    GameRecord* game = c.findGame(gameId);
    // Asking again for the game already being installed changes nothing, not even its folder or
    // its trust setting.
    if (!game || (c.currentJob && c.currentJob->gameId == gameId))
        return;
    // The tester list is consulted only once it has been loaded; until then the job is allowed to
    // start.
    if (game->access == "invite" && c.invites && !c.invites->contains(gameId)) {
        c.toastError("Closed alpha", "Your account isn't on the " + game->title + " tester list yet.");
        return;
    }
    // Behind a job of this process or of another one, the game waits its turn. A job
    // the pre-launch check hands over is not queued: its check would be stale by then.
    const bool queueing = c.services.queueDownload && !handedOver;
    // Captures the arguments by reference, which holds because takeLock calls it before returning.
    // It must run before chosenFolder is moved into the install options below.
    const auto queue = [&] { c.services.queueDownload(gameId, chosenFolder, trustRecord); };
    if (c.currentJob) {
        if (queueing)
            queue();
        return;
    }
    if (!takeLock(queueing ? std::function<void()>(queue) : std::function<void()>()))
        return;
    // Stored before saveResumeRecord and startDriver, which both read the folder and the trust
    // setting from here.
    c.installOptions[gameId] = InstallOptions{std::move(chosenFolder), trustRecord};
    if (handedOver)
        m_handedOver.insert_or_assign(gameId, std::move(*handedOver));
    else
        m_handedOver.erase(gameId);
    game->status = GameStatus::installing;
    DownloadJob job;
    job.gameId = gameId;
    job.startedAt = clock().now();
    c.currentJob = std::move(job);
    // Makes the tickets of earlier jobs stale, including those of coroutines still waiting for an
    // answer.
    ++m_jobSerial;
    m_jobManifest.reset();
    saveResumeRecord(true);
    if (c.services.removeQueuedDownload)
        c.services.removeQueuedDownload(gameId); // it waits no longer
    startDriver();
    c.notify();
}

void InstallJobs::startDriver()
{
    if (m_passRunning) {
        // The previous pass is still stopping; the next one starts when it has.
        m_driveAfterPass = true;
        return;
    }
    // An earlier driver still waiting for a manifest or a check sees the new number when it wakes
    // and gives up.
    ++m_driveSerial;
    // Nobody waits for the driver: it reports through the job and the screens.
    (void)drive(Ticket{m_jobSerial, m_driveSerial});
}

void InstallJobs::togglePause()
{
    flipPause(true);
}

void InstallJobs::flipPause(bool byPlayer)
{
    // Shared by the player's button and the retry timer. Resuming clears all traces of the last
    // failure except job.failures, which keeps counting so that the next retry delay builds on it.
    LauncherController& c = m_controller;
    if (!c.currentJob)
        return;
    // The lock is needed only for resuming. When another process holds it, the job stays paused
    // and shows that process's progress instead.
    if (c.currentJob->paused && !takeLock()) {
        followJobHeldElsewhere();
        return;
    }
    DownloadJob& job = *c.currentJob;
    job.paused = !job.paused;
    if (!job.paused) {
        job.pausedForPlay = false;
        job.heldElsewhere.reset();
        m_heldElsewhereLook.cancel();
        stopRetryTimers();
        // Other processes were told when the retry was due; that announcement is withdrawn now
        // that the job is running.
        if (job.nextRetryAt && m_lock)
            m_lock->announceRetry(std::nullopt, {});
        job.nextRetryAt.reset();
        job.interrupted = false;
        job.hadWarning = false;
        job.fatal = false;
        job.failureKind.reset();
        job.failureMessage.reset();
        // An automatic retry keeps the counts, or a file that is damaged at its source would never
        // reach the limit. The player's own resume gives every file a fresh start.
        if (byPlayer)
            job.failedChecks.clear();
    }
    // Forced, so that a stop of the launcher right after this still finds the new state on disk.
    saveResumeRecord(true);
    if (!job.paused)
        startDriver();
    else if (m_runningPass)
        m_runningPass->pause();
    else
        releaseLockWhenIdle();
    c.notify();
}

void InstallJobs::resumeIfPaused()
{
    if (m_controller.currentJob && m_controller.currentJob->paused)
        togglePause();
}

void InstallJobs::cancelJob()
{
    LauncherController& c = m_controller;
    if (!c.currentJob)
        return;
    const std::string gameId = c.currentJob->gameId;
    std::optional<std::string> folder;
    // Worked out before the install options are erased below, because a folder chosen for this job
    // is recorded nowhere else yet.
    if (const GameRecord* game = c.findGame(gameId))
        folder = jobFolderFor(m_controller, *game);
    stopRetryTimers();
    c.pendingLaunch.reset();
    // Taken out of the member first, so nothing else can pause or cancel this pass while it is
    // stopping. runPass still owns the object.
    DownloadPass* pass = std::exchange(m_runningPass, nullptr);
    m_jobManifest.reset();
    c.installOptions.erase(gameId);
    m_handedOver.erase(gameId);
    c.currentJob.reset();
    // A restart requested for the cancelled job must not happen. A job started after this sets the
    // flag again.
    m_driveAfterPass = false;
    if (pass) {
        // Removed once the pass has let go of its files.
        m_removePartialAfterPass = folder;
        pass->cancel();
    }
    // Without this, the next start would bring the cancelled download back.
    c.rememberedDownload.forget();
    recomputeStatuses();
    // Keeps the lock if a pass is still stopping; runPass releases it through afterPass.
    releaseLockWhenIdle();
    c.notify();
    startNextQueued();
}

void InstallJobs::startNextQueued()
{
    if (m_controller.services.startNextQueuedDownload)
        m_controller.services.startNextQueuedDownload();
}

bool InstallJobs::lockHeldElsewhere() const
{
    // This process's own lock does not count as held elsewhere, and the file is not tried in that
    // case.
    if (!m_lockFile || m_lock)
        return false;
    // The attempt's lock, if it was free, goes at once.
    return platform::JobLock::acquire(*m_lockFile).holder.has_value();
}

void InstallJobs::endActiveJob()
{
    LauncherController& c = m_controller;
    if (!c.currentJob)
        return;
    stopRetryTimers();
    // The pass is paused rather than cancelled and the remembered download is not forgotten, so
    // the job can be picked up later from its partial files. Unlike cancelJob, this starts no
    // queued game.
    if (DownloadPass* pass = std::exchange(m_runningPass, nullptr))
        pass->pause();
    m_jobManifest.reset();
    m_handedOver.erase(c.currentJob->gameId);
    c.currentJob.reset();
    m_driveAfterPass = false;
    recomputeStatuses();
    releaseLockWhenIdle();
}

// --- The remembered download ----------------------------------------------------------------

void InstallJobs::restoreRemembered()
{
    LauncherController& c = m_controller;
    const std::optional<ResumeRecord> record = c.rememberedDownload.remembered();
    if (!record || c.currentJob)
        return;
    GameRecord* game = c.findGame(record->id);
    // A download whose game has left the catalogue or is no longer live cannot go on, so it is
    // forgotten instead of being tried at each start.
    if (!game || game->availability != kAvailabilityLive) {
        c.rememberedDownload.forget();
        return;
    }
    c.installOptions[record->id] = InstallOptions{record->dir, record->trustRecord};
    DownloadJob job;
    job.gameId = record->id;
    // Comes back paused in every case; tryAutoResume below then goes through the normal resume,
    // with its lock and driver.
    job.paused = true;
    job.received = record->received;
    job.total = record->total;
    // The screens show the last known progress before any manifest has been fetched.
    job.percent = percentOf(record->received, record->total);
    job.automatic = record->automatic;
    job.pausedForPlay = record->pausedForPlay;
    job.startedAt = clock().now();
    c.currentJob = std::move(job);
    ++m_jobSerial;
    m_jobManifest.reset();
    game->status = GameStatus::installing;
    // An update paused for play is resumed by the automatic updates once no game runs.
    c.autoResume = !record->paused && !record->pausedForPlay;
    tryAutoResume();
    // If another process already holds the lock, this shows its progress on the paused job and
    // keeps looking until it ends.
    followJobHeldElsewhere();
}

void InstallJobs::followJobHeldElsewhere()
{
    LauncherController& c = m_controller;
    std::optional<platform::JobLockHolder> holder;
    // Only a paused job without its own lock can be following another process. In all other cases
    // the holder stays empty and the timer is stopped below.
    if (c.currentJob && c.currentJob->paused && !m_lock && m_lockFile)
        holder = platform::JobLock::acquire(*m_lockFile).holder; // a lock found free goes again at once
    if (!holder) {
        m_heldElsewhereLook.cancel();
        // The lock was held at the last look and no longer is, so the other process has just
        // finished or paused.
        if (c.currentJob && c.currentJob->heldElsewhere) {
            c.currentJob->heldElsewhere.reset();
            followJobEndedElsewhere();
            c.notify();
        }
        return;
    }
    DownloadJob& job = *c.currentJob;
    job.heldElsewhere = std::move(holder);
    // The other process keeps the remembered download in the same data folder.
    const ResumeStore theirs = ResumeStore::load(m_lockFile->parent_path());
    // The figures are taken over only when the other process works on this same game; otherwise
    // the job keeps its own.
    if (const std::optional<ResumeRecord>& record = theirs.remembered(); record && record->id == job.gameId) {
        job.received = record->received;
        job.total = record->total;
        job.percent = percentOf(record->received, record->total);
    }
    // The timer calls this same method, so it must not be started again on each look.
    if (!m_heldElsewhereLook.active())
        m_heldElsewhereLook = clock().periodic(kHeldElsewhereLook, [this] { followJobHeldElsewhere(); });
    c.notify();
}

void InstallJobs::followJobEndedElsewhere()
{
    LauncherController& c = m_controller;
    const std::filesystem::path dataFolder = m_lockFile->parent_path();
    ResumeStore theirs = ResumeStore::load(dataFolder);
    const std::string gameId = c.currentJob->gameId;
    // Its figures were already copied at the last look, so the paused job can stay as it is.
    if (theirs.remembered() && theirs.remembered()->id == gameId)
        return; // paused there: Resume here goes on from its files
    // Completed or cancelled there: what this process read of the game's install at
    // start is from before. The folder's record is read again where the game is now.
    const auto forgetRecordOfFolder = [&] {
        if (const GameRecord* game = c.findGame(gameId))
            c.clientRecords.erase(jobFolderFor(c, *game));
    };
    // Done once with the old options and store and once with the new ones, since the other process
    // may have installed into a different folder. Both cached records could be outdated.
    forgetRecordOfFolder();
    c.installOptions.erase(gameId);
    c.installStore = InstallStore::load(dataFolder);
    forgetRecordOfFolder();
    // Replaced before endActiveJob and restoreRemembered, so what gets restored is what the other
    // process left and not this process's old copy.
    c.rememberedDownload = std::move(theirs);
    // restoreRemembered does nothing while a job exists, so the finished one has to go first.
    endActiveJob();
    // The other process may have paused another game's job meanwhile.
    restoreRemembered();
    startNextQueued();
}

void InstallJobs::tryAutoResume()
{
    LauncherController& c = m_controller;
    // Called both on restoring and after signing in, since either can come first. It goes ahead
    // only when the job, its game and the access token are all there.
    if (!m_autoResume || !c.autoResume || !c.currentJob || !c.currentJob->paused || !c.accessToken ||
        !c.findGame(c.currentJob->gameId))
        return;
    // Cleared before resuming, so a later call does not undo a pause the player makes afterwards.
    c.autoResume = false;
    togglePause();
}

// --- The driver -------------------------------------------------------------------------------

QCoro::Task<void> InstallJobs::drive(Ticket ticket)
{
    LauncherController& c = m_controller;
    if (!isCurrent(ticket))
        co_return;
    const std::string gameId = c.currentJob->gameId;
    // Taken out at once: if the job is paused and resumed, the folder may have changed and the
    // later driver checks it anew.
    std::optional<HandedOverCheck> handedOver = takeEntry(m_handedOver, gameId);

    // A manifest kept from an earlier pass of this job comes first, then the one the handed-over
    // check was made against. The service is asked only when both are absent.
    std::optional<FetchedManifest> fetched = m_jobManifest;
    if (!fetched && handedOver)
        fetched = handedOver->manifest;
    if (!fetched) {
        try {
            auto fetching = m_engine.fetchManifest(gameId);
            fetched = co_await fetching;
        } catch (const ManifestVerificationError&) {
            if (isCurrent(ticket))
                abandonAfterVerificationFailure();
            co_return;
        } catch (const std::exception& error) {
            logError("download " + gameId + ": manifest unreadable: " + error.what());
            fetched.reset();
        }
    }
    // The job may have been cancelled, replaced or resumed by a newer driver during the fetch. A
    // mere pause is handled separately so that the fetched manifest is not wasted.
    if (!isCurrent(ticket) || ticket.drive != m_driveSerial)
        co_return;
    if (c.currentJob->paused) {
        if (fetched)
            m_jobManifest = fetched; // the resumed pass reuses it
        co_return;
    }
    if (!fetched) {
        interruptForManifest();
        co_return;
    }
    m_jobManifest = fetched;

    const GameRecord* game = c.findGame(gameId);
    if (!game) {
        interruptForManifest(); // the game left the catalogue: wait for it like for the service
        co_return;
    }
    const std::string folder = jobFolderFor(m_controller, *game);
    ClientRecordSources sources{c.installStore, c.settings.installDir, m_errorLog, {}};
    const ClientRecord* found = clientRecordFor(c.clientRecords, *game, folder, sources);
    // Noted before recordFor, which would put an empty record in the cache and make it look as if
    // one had been found.
    const bool recordFound = found != nullptr;
    ClientRecord& record = recordFor(folder);
    m_saver.startJob();

    std::optional<PlanResult> plan;
    const auto options = c.installOptions.find(gameId);
    // A job without options trusts the record. A repair sets this to false, leaves the plan empty
    // and so hands no verified hashes to the pass.
    const bool trustRecord = options == c.installOptions.end() || options->second.trustRecord;
    // The check was already made before the job started, so neither the one-time check nor the
    // record check runs again.
    if (handedOver) {
        plan = std::move(handedOver->plan);
    } else if (trustRecord && recordFound) {
        OneTimeCheckContext check{gameId, folder, record, m_saver, m_errorLog, m_checkProgress,
                                  [this, ticket] { return isRunning(ticket); }};
        auto checking = oneTimeCheck(std::move(check), fetched->manifest);
        const bool finished = co_await checking;
        if (!isRunning(ticket))
            co_return;
        // Not an error for the job: files the one-time check did not reach are left to the record
        // check below.
        if (!finished)
            logError("download " + gameId + ": one-time check stopped; the plan checks the rest");
        try {
            // The record is looked up again because the cache may have changed while the one-time
            // check was awaited.
            auto planning = recordCheck(fetched->manifest, recordFor(folder), folder);
            plan = co_await planning;
        } catch (const std::exception& error) {
            // The plan stays empty and runPass continues without verified hashes, so a failed
            // check costs time but does not stop the install.
            logError("download " + gameId + ": record check skipped: " + error.what());
        }
        if (!isRunning(ticket))
            co_return;
    }
    co_await runPass(ticket, std::move(*fetched), folder, std::move(plan));
}

QCoro::Task<void> InstallJobs::runPass(Ticket ticket, FetchedManifest fetched, std::string folder,
                                       std::optional<PlanResult> plan)
{
    LauncherController& c = m_controller;
    const std::string gameId = c.currentJob->gameId;

    DownloadInputs inputs;
    inputs.manifest = fetched.manifest;
    inputs.gameFolder = folder;
    std::map<std::string, ClientFileEntry> verified;
    // With a plan, its verified entries go both into the record and into the hashes given to the
    // pass. Without one, only the set of files to keep is worked out, and nothing is claimed as
    // verified.
    if (plan) {
        ClientRecord& record = recordFor(folder);
        for (const auto& [path, entry] : plan->verified) {
            putEntry(record, path, entry);
            inputs.verifiedHashes[path] = entry.sha256;
        }
        verified = plan->verified;
        inputs.keep = plan->keep;
    } else {
        inputs.keep = keepSetWithoutCheck(fetched.manifest, recordFor(folder));
    }
    // The base address, game id and version are copied into the function, because the pass calls
    // it after this scope has moved on.
    inputs.fileUrl = [base = m_engine.downloadBase(), gameId, version = fetched.manifest.version](
                         const ManifestFile& file) { return fileAddress(base, gameId, version, file); };
    inputs.trustSizes = c.trustSizes.contains(gameId);
    inputs.rateLimit = c.downloadRate;
    // When the installed build lives in another folder, as in a move, the pass gets that folder to
    // copy from; otherwise the source stays empty.
    if (const GameRecord* game = c.findGame(gameId)) {
        const std::string installedFolder = gameFolder(*game, c.installStore, c.settings.installDir);
        inputs.sourceFolder =
            copySourceFolder(c.installStore.installedVersion(gameId), installedFolder, folder).value_or("");
    }

    const Manifest manifest = fetched.manifest;
    DownloadCallbacks callbacks;
    callbacks.warning = [this, ticket](const std::string& message) {
        logError(message);
        // Callbacks can still arrive after a cancel, when currentJob is empty or belongs to
        // another game. The message is logged either way.
        if (!isCurrent(ticket))
            return;
        m_controller.currentJob->hadWarning = true;
        m_controller.notify();
    };
    callbacks.verifying = [this, ticket](const std::string& path) {
        if (!isCurrent(ticket))
            return;
        m_controller.currentJob->verifyingFile = path;
        m_controller.notify();
    };
    callbacks.currentFile = [this, ticket](const std::string& path) {
        if (!isCurrent(ticket))
            return;
        m_controller.currentJob->currentFile = path;
        m_controller.currentJob->verifyingFile.reset();
        m_controller.notify();
    };
    callbacks.progress = [this, ticket](std::int64_t received, std::int64_t total, std::int64_t speed) {
        if (!isCurrent(ticket))
            return;
        DownloadJob& job = *m_controller.currentJob;
        job.total = total;
        // Keeps the figure between 0 and the total: 120 of 100 becomes 100, and a negative total
        // gives 0.
        job.received = std::clamp<std::int64_t>(received, 0, std::max<std::int64_t>(total, 0));
        job.speed = speed;
        job.percent = percentOf(job.received, job.total);
        // Not forced, so the throttle decides how often progress reaches the disk.
        saveResumeRecord(false);
        m_controller.notify();
    };
    callbacks.copied = [this, ticket](const std::string&, std::int64_t bytes) {
        if (!isCurrent(ticket))
            return;
        // Added up over all passes of the job, unlike received, which each report replaces.
        m_controller.currentJob->copied += bytes;
        m_controller.notify();
    };
    // No ticket check here: a file that was placed is on disk whatever became of the job, and
    // recording it spares the next check some work.
    callbacks.fileDone = [this, folder, manifest, verified](const std::string& path, const std::string& sha256) {
        recordFile(recordFor(folder), verified, manifest, folder, path, sha256, m_saver);
    };

    if (const GameRecord* game = c.findGame(gameId); game && m_engine.closeGame) {
        // Both names are given because the new build may use a different executable from the one
        // installed and possibly running.
        std::vector<std::string> names{manifest.executable, c.installStore.executableOf(gameId)};
        auto closing = m_engine.closeGame(*game, folder, std::move(names));
        co_await closing;
    }
    // The job may have been paused or cancelled while the game was closing. From here until the
    // pass is started nothing waits, so this answer stays true.
    if (!isRunning(ticket))
        co_return;

    if (m_lock)
        m_lock->announceLimit(c.downloadRate->bytesPerSecond()); // the limit may have changed since
    std::unique_ptr<DownloadPass> pass = m_engine.makePass(std::move(inputs), std::move(callbacks));
    // A plain pointer for pause and cancel; the pass belongs to this coroutine. m_passRunning is
    // separate because cancelJob clears the pointer long before the pass has really ended.
    m_runningPass = pass.get();
    m_passRunning = true;
    DownloadResult result;
    try {
        auto running = pass->run();
        result = co_await running;
    } catch (const std::exception& error) {
        // An exception is treated as a network failure, so the job gets a retry instead of being
        // lost with the coroutine.
        result.outcome = DownloadOutcome::failed;
        result.failureKind = DownloadFailure::network;
        result.message = error.what();
    }
    // Cleared before the pass is destroyed, so that pause and cancel cannot reach a deleted
    // object.
    if (m_runningPass == pass.get())
        m_runningPass = nullptr;
    pass.reset();
    if (const auto cancelledIn = std::exchange(m_removePartialAfterPass, std::nullopt);
        cancelledIn && m_engine.removePartialFolder) {
        // Before the pass counts as ended: a job started again at once on the same
        // folder must not write partial files that this removal is still deleting.
        auto removing = m_engine.removePartialFolder(*cancelledIn);
        co_await removing;
    }
    m_passRunning = false;

    const bool current = isCurrent(ticket);
    // Keeps what was verified so far for the next attempt. A completed, current job is left out
    // because complete saves the rebuilt record itself.
    if (result.outcome != DownloadOutcome::completed || !current)
        m_saver.save(folder, recordFor(folder), false);
    if (current) {
        // A paused pass needs neither branch: the job already carries its state, and afterPass
        // decides whether a driver should follow.
        if (result.outcome == DownloadOutcome::failed)
            interruptAfterFailedPass(result, manifest);
        else if (result.outcome == DownloadOutcome::completed)
            co_await complete(ticket, std::move(fetched), folder, std::move(result));
    }
    afterPass();
    m_controller.notify();
}

void InstallJobs::afterPass()
{
    const auto& job = m_controller.currentJob;
    // The wish to restart counts only if a job is still there and has not been paused again in the
    // meantime. Otherwise the flag is dropped and the lock may go.
    if (m_driveAfterPass && job && !job->paused) {
        m_driveAfterPass = false;
        startDriver();
        return;
    }
    m_driveAfterPass = false;
    releaseLockWhenIdle();
}

// --- Interruptions and retries ------------------------------------------------------------------

void InstallJobs::interruptAfterFailedPass(const DownloadResult& result, const Manifest& manifest)
{
    LauncherController& c = m_controller;
    DownloadJob& job = *c.currentJob;
    m_runningPass = nullptr;
    DownloadFailure kind = result.failureKind.value_or(DownloadFailure::network);
    std::string message = result.message;
    // A file that fails its check pass after pass is damaged where it comes from:
    // fetching it again cannot mend it, so the job waits for the player like after a
    // fatal failure.
    const std::optional<std::string> corrupt = countFailedChecks(job.failedChecks, result);
    if (corrupt) {
        kind = DownloadFailure::integrity;
        message = download_messages::integrityFailsEveryPass(*corrupt, job.failedChecks[*corrupt]);
    }
    // A corrupt file stops the retries even if the kind alone would not.
    const bool fatal = isFatal(kind) || corrupt.has_value();
    job.paused = true;
    job.interrupted = true;
    job.fatal = fatal;
    job.failureKind = kind;
    job.failureMessage = message;
    job.errorTotal += result.errorCount;
    // A pass that kept some bytes resets the count, so a slow but advancing download is not pushed
    // to the delays of one that gets nowhere.
    if (passMadeProgress(result.bytesKept()))
        job.failures = 0;
    saveResumeRecord(true);
    const std::string kindName(downloadFailureName(kind));
    logError("install INTERRUPTED (" + kindName + ") for " + job.gameId + ": " +
             (message.empty() ? std::string("unknown") : message));
    if (fatal) {
        if (c.hooks.showDownloadFailed)
            c.hooks.showDownloadFailed(job.gameId, message);
        report(DiagnosticsOutcome::fatal, true, job, manifest.version, kind, message);
        // No retry is scheduled, so the job waits for the player. The lock is released by
        // afterPass, because m_passRunning is already false but this method runs inside runPass.
        return;
    }
    scheduleRetry();
    // scheduleRetry has just raised the count, so the first failure after progress is judged here
    // as 1.
    if (reportsRetry(c.currentJob->failures))
        report(DiagnosticsOutcome::retrying, false, *c.currentJob, manifest.version, kind, message);
}

void InstallJobs::interruptForManifest()
{
    LauncherController& c = m_controller;
    DownloadJob& job = *c.currentJob;
    m_runningPass = nullptr;
    // Dropped so that the retry fetches a fresh manifest.
    m_jobManifest.reset();
    job.paused = true;
    job.interrupted = true;
    job.failureMessage = "Couldn't reach the download server.";
    saveResumeRecord(true);
    logError("install INTERRUPTED (manifest) for " + job.gameId + ": " + *job.failureMessage);
    scheduleRetry();
    // The interrupted job keeps the lock, since its retry is pending; the rule in
    // releaseLockWhenIdle decides.
    releaseLockWhenIdle();
    c.notify();
}

void InstallJobs::abandonAfterVerificationFailure()
{
    LauncherController& c = m_controller;
    m_runningPass = nullptr;
    m_jobManifest.reset();
    // There is no retry for a manifest that fails verification: the job and its remembered record
    // go, and the queue moves on.
    c.currentJob.reset();
    c.rememberedDownload.forget();
    recomputeStatuses();
    releaseLockWhenIdle();
    c.toastError("Download failed", "This build failed verification.");
    c.notify();
    startNextQueued();
}

void InstallJobs::scheduleRetry()
{
    LauncherController& c = m_controller;
    DownloadJob& job = *c.currentJob;
    // Taken before the count is raised: the first failure waits retryDelay(0), the second without
    // progress in between retryDelay(1).
    const Millis delay = retryDelay(job.failures);
    job.failures += 1;
    job.nextRetryAt = clock().now() + delay;
    if (m_lock) {
        // Sent as milliseconds since the clock's epoch, with the failure's name. A failed manifest
        // fetch sets no kind and is announced as an unreachable service.
        const auto retryAt = std::chrono::duration_cast<std::chrono::milliseconds>(job.nextRetryAt->time_since_epoch());
        m_lock->announceRetry(retryAt.count(), job.failureKind ? std::string(downloadFailureName(*job.failureKind))
                                                                : std::string("service unreachable"));
    }
    const std::uint64_t serial = m_jobSerial;
    m_retryTimer = clock().singleShot(delay, [this, serial] {
        const auto& current = m_controller.currentJob;
        // Checked when the timer fires, because the job may have been replaced, resumed or stopped
        // for good during the delay. false marks the resume as automatic, which keeps the
        // failed-check counts.
        if (current && serial == m_jobSerial && current->paused && current->interrupted && !current->fatal)
            flipPause(false);
    });
    m_retryTick = clock().periodic(Millis(1000), [this, serial] {
        const auto& current = m_controller.currentJob;
        // The ticking stops by itself once the job is gone, replaced or no longer waiting for a
        // retry.
        if (!current || serial != m_jobSerial || !current->nextRetryAt) {
            m_retryTick.cancel();
            return;
        }
        m_controller.notify(); // the screens show the countdown
    });
}

void InstallJobs::stopRetryTimers()
{
    m_retryTimer.cancel();
    m_retryTick.cancel();
}

// --- Completion -------------------------------------------------------------------------------------

QCoro::Task<void> InstallJobs::complete(Ticket ticket, FetchedManifest fetched, std::string folder,
                                        DownloadResult result)
{
    LauncherController& c = m_controller;
    const std::string gameId = c.currentJob->gameId;
    const Manifest& manifest = fetched.manifest;
    if (m_engine.removeObsoleteFiles) {
        auto removing = m_engine.removeObsoleteFiles(folder, manifest);
        co_await removing;
    }
    // Cancelled while the old files were being removed: the install is not recorded, but the
    // record is saved here because runPass left that to this method.
    if (!isCurrent(ticket)) {
        m_saver.save(folder, recordFor(folder), false);
        co_return;
    }
    const GameRecord* game = c.findGame(gameId);
    ClientRecord& record = recordFor(folder);
    rebuildRecord(record, fetched);
    noteBuild(gameId, fetched);
    m_saver.save(folder, record, false);
    if (!storeManifestCopy(folder, fetched))
        logError("stored manifest: could not write " + joinNative(joinNative(folder, ".corvane"), "manifest.json"));

    std::optional<OldCopy> oldCopy;
    if (game) {
        // The old folder has to be read before recordInstall, after which the store answers with
        // the new one.
        const std::string installedFolder = gameFolder(*game, c.installStore, c.settings.installDir);
        if (copySourceFolder(c.installStore.installedVersion(gameId), installedFolder, folder))
            oldCopy = OldCopy{gameId, game->title, installedFolder, c.installStore.executableOf(gameId)};
    }
    const auto options = c.installOptions.find(gameId);
    std::optional<std::string> recordedFolder = c.installStore.folderOf(gameId);
    // A folder chosen for this job becomes the recorded one; without a choice the recorded folder
    // stays as it was, even if that is none.
    if (options != c.installOptions.end() && options->second.folder)
        recordedFolder = options->second.folder;
    c.installStore.recordInstall(gameId, manifest.version, recordedFolder, manifest.executable, manifest.totalBytes);
    m_handedOver.erase(gameId);
    c.trustSizes.erase(gameId);
    // Asks for the folder again, so the registry entry gets the location just recorded.
    if (game && m_engine.writeRegistryEntry)
        m_engine.writeRegistryEntry(gameId, gameFolder(*game, c.installStore, c.settings.installDir), manifest.version);

    // Taken out before the statuses are derived, since recomputeStatuses marks the current job's
    // game as installing and startJob refuses a game that still has a job. The copy supplies the
    // figures for the report.
    DownloadJob job = std::move(*c.currentJob);
    c.currentJob.reset();
    m_jobManifest.reset();
    c.rememberedDownload.forget();
    stopRetryTimers();
    job.errorTotal += result.errorCount;
    // An install that went through without errors or outstanding failures sends no report.
    if (job.errorTotal > 0 || job.failures > 0)
        report(DiagnosticsOutcome::completed, true, job, manifest.version, std::nullopt, std::nullopt);
    recomputeStatuses();
    if (oldCopy)
        offerOldCopyRemoval(c, std::move(*oldCopy));

    // Looked up again for the status just derived. If the catalogue moved from 1.2 to 1.3 while
    // 1.2 was downloading, the game now shows an update and the next job starts directly.
    game = c.findGame(gameId);
    if (game && game->status == GameStatus::update && game->availability == kAvailabilityLive &&
        isNewerVersion(game->version, manifest.version)) {
        c.toastInfo("Updating " + game->title, "Version " + game->version +
                                                   " came out during the download. Fetching the changes now.");
        c.notify();
        // m_passRunning is already false, so the driver starts at once, and the lock still held
        // carries over. A pending launch is left in place and is honoured after this second job.
        startJob(gameId);
        co_return;
    }
    // Cleared whether or not it is used, so a request for another game or one that is too old does
    // not start something later.
    const std::optional<PendingLaunch> launch = std::exchange(c.pendingLaunch, std::nullopt);
    const std::string title = game ? game->title : gameId;
    if (launch && launch->gameId == gameId && playRequestStillWanted(launch->requestedAt, clock().now())) {
        c.toastSuccess("Starting " + title, "The game files are up to date.");
        if (c.services.play)
            c.services.play(gameId, launch->count);
    } else {
        c.toastSuccess("Installed", title + " is ready to play.");
    }
    startNextQueued();
}

QCoro::Task<void> InstallJobs::adoptVerifiedBuild(std::string gameId, std::string folder,
                                                  std::optional<ClientRecord> record, FetchedManifest fetched,
                                                  PlanResult plan)
{
    LauncherController& c = m_controller;
    const Manifest& manifest = fetched.manifest;
    // With no record, or one from another version, files of an older build may be lying around. A
    // record of the same version skips the clean-up.
    if ((!record || record->version != manifest.version) && m_engine.removeObsoleteFiles) {
        auto removing = m_engine.removeObsoleteFiles(folder, manifest);
        co_await removing;
    }
    ClientRecord adopted = record.value_or(ClientRecord{});
    for (const auto& [path, entry] : plan.verified)
        putEntry(adopted, path, entry);
    rebuildRecord(adopted, fetched);
    noteBuild(gameId, fetched);
    // From here on the cached record is used; adopted has been moved from.
    ClientRecord& cached = c.clientRecords.put(folder, std::move(adopted));
    m_saver.startJob();
    m_saver.save(folder, cached, false);
    if (!storeManifestCopy(folder, fetched))
        logError("stored manifest: could not write " + joinNative(joinNative(folder, ".corvane"), "manifest.json"));
    // Also true when no version is recorded, as an empty optional differs from any version. An
    // install already recorded at this version is not written again.
    if (c.installStore.installedVersion(gameId) != manifest.version)
        c.installStore.recordInstall(gameId, manifest.version, c.installStore.folderOf(gameId), manifest.executable,
                                     manifest.totalBytes);
    recomputeStatuses();
    c.notify();
}

void InstallJobs::noteBuild(const std::string& gameId, const FetchedManifest& fetched)
{
    LauncherController& c = m_controller;
    const GameRecord* game = c.findGame(gameId);
    std::optional<std::string> catalogueBuild = game ? game->buildId : std::nullopt;
    // A catalogue that already offers a newer version than the one just installed
    // names another build, not another id for this one: pairing the two would show
    // the old build as current and the update would never come.
    if (game && isNewerVersion(game->version, fetched.manifest.version))
        catalogueBuild.reset();
    noteInstalledBuild(c.buildAliases, gameId, catalogueBuild, fetched.buildId);
}

// --- Records and reports --------------------------------------------------------------------------

void InstallJobs::saveResumeRecord(bool forced)
{
    const LauncherController& c = m_controller;
    // State changes are saved with forced set; progress reports leave it to the throttle.
    if (!c.currentJob || !m_resumeThrottle.allow(clock().monotonicNow(), forced))
        return;
    const DownloadJob& job = *c.currentJob;
    ResumeRecord record;
    record.id = job.gameId;
    if (const auto options = c.installOptions.find(job.gameId); options != c.installOptions.end()) {
        record.dir = options->second.folder;
        record.trustRecord = options->second.trustRecord;
    }
    // Only a pause by the player is stored as paused. A job waiting for a retry is stored as not
    // paused, so restoreRemembered lets it resume on its own; one paused for play is marked
    // separately and does not.
    record.paused = job.paused && !job.interrupted && !job.pausedForPlay;
    record.automatic = job.automatic;
    record.pausedForPlay = job.paused && job.pausedForPlay;
    record.received = job.received;
    record.total = job.total;
    m_controller.rememberedDownload.save(record);
}

void InstallJobs::report(DiagnosticsOutcome outcome, bool forced, const DownloadJob& job, const std::string& build,
                         std::optional<DownloadFailure> failure, std::optional<std::string> error)
{
    const LauncherController& c = m_controller;
    DownloadReport report;
    report.gameId = job.gameId;
    // A game that has left the catalogue is still reported, just without its folder.
    if (const GameRecord* game = c.findGame(job.gameId))
        report.gameFolder = gameFolder(*game, c.installStore, c.settings.installDir);
    report.build = build;
    report.outcome = outcome;
    report.forced = forced;
    if (failure)
        report.failure = std::string(downloadFailureName(*failure));
    report.error = std::move(error);
    // The figures come from the job passed in, not from currentJob, which complete has already
    // cleared.
    report.job = DownloadJobFigures{job.received, job.total, job.speed, job.errorTotal, job.failures, job.startedAt};
    m_reporter.report(report, c.accessToken.has_value());
}

void InstallJobs::recomputeStatuses()
{
    LauncherController& c = m_controller;
    if (!m_statusInputs)
        return;
    const InstallStatusInputs inputs = m_statusInputs();
    try {
        // The order matters: deriving sets the statuses from the install records, the running job
        // then marks its game as installing, and the bans are applied last, on top of both.
        deriveInstallStatus(c.games, inputs);
        if (c.currentJob)
            if (GameRecord* game = c.findGame(c.currentJob->gameId))
                game->status = GameStatus::installing;
        applyGameBans(c.games, bannedIds(c.gameBans), inputs);
    } catch (const std::exception& error) {
        // A failure here is logged and goes no further, so the job step that asked for the
        // statuses can finish.
        logError(std::string("install state skipped: ") + error.what());
    }
}

} // namespace cvn
