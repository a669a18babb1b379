#pragma once
// The install job: installing, updating and repairing a game are one job that brings
// the game's folder to the build the service hands out. This service owns the job's
// life: starting it, one driver pass (manifest, checks, closing the game, the
// download, completion), the automatic retries after a failed pass (10, 30, 60, 120,
// then every 300 s, on the controller's clock), pausing, resuming and cancelling,
// the remembered download across restarts, and what a finished job leaves behind
// (client record, manifest copy, install record, registry entry, diagnostics, the
// follow-up update and a waiting Play). It fills the controller's job services.
//
// The job itself lives in the controller (currentJob); the state only this service
// needs (the pass in progress, the job's manifest, checks handed over by the
// pre-launch check, the retry timers) lives here. Everything runs on the interface
// thread. A pass re-checks after each await that its job is still the current one
// and still running: pause, cancel, sign-out and a new job can all happen while it
// waits, and a pass that finds that stops without touching the job.
//
// One job per machine: while a pass may run or a retry is due, this process holds the
// job lock in the data folder. Starting or resuming a job while another process holds it shows who
// does and starts nothing.

#include "catalogue/game_record.h"
#include "core/clock.h"
#include "install/client_record_saver.h"
#include "install/download_diagnostics.h"
#include "install/download_error_log.h"
#include "install/download_job.h"
#include "install/download_outcome.h"
#include "install/download_run.h"
#include "install/install_status.h"
#include "install/job_rules.h"
#include "install/record_upkeep.h"
#include "platform/job_lock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

class LauncherController;

// One download run as the job drives it (the real one runs on the transfer thread).
class DownloadPass {
public:
    virtual ~DownloadPass() = default;
    // Once; every callback has been delivered when it answers.
    virtual QCoro::Task<DownloadResult> run() = 0;
    virtual void pause() = 0;
    virtual void cancel() = 0;
};

// The outside work a job does. installJobEngine() (install_job_engine.h) builds the
// launcher's own; tests replace single members.
struct InstallJobEngine {
    // The game's verified manifest; none when the service could not be reached.
    // Raises ManifestVerificationError when the signature does not verify.
    std::function<QCoro::Task<std::optional<FetchedManifest>>(std::string gameId)> fetchManifest;
    std::function<std::unique_ptr<DownloadPass>(DownloadInputs inputs, DownloadCallbacks callbacks)> makePass;
    // The download server's base address (no trailing slash), read when a pass starts.
    std::function<std::string()> downloadBase;
    // Ends running copies of the game started from these files in folder.
    std::function<QCoro::Task<void>(GameRecord game, std::string folder, std::vector<std::string> names)> closeGame;
    // Deletes what the build lists as removed and what the folder no longer needs.
    std::function<QCoro::Task<void>(std::string folder, Manifest manifest)> removeObsoleteFiles;
    // Records the install for other programs; nobody waits for it.
    std::function<void(std::string gameId, std::string folder, std::string version)> writeRegistryEntry;
    // Deletes a game folder's partial folder after a cancelled pass (false: some of it
    // stays, for the next pass to continue or replace). The pass counts as running
    // until it has ended, so that no new pass writes into the folder meanwhile.
    std::function<QCoro::Task<bool>(std::string folder)> removePartialFolder;
};

// What the jobs need from the rest of the application; all references outlive them.
struct InstallJobContext {
    LauncherController& controller;
    const DownloadErrorLog& errorLog;
    ClientRecordSaver& saver;
    DownloadReporter& reporter;
    std::function<InstallStatusInputs()> statusInputs;
    // The job lock's file; none: no lock (no data folder).
    std::optional<std::filesystem::path> lockFile;
    // False: a remembered download is never resumed automatically (the command line
    // resumes only the job it was asked to run).
    bool autoResume = true;
};

// The folder a job for game works in: the one chosen for the job, else the game's own.
std::string jobFolderFor(const LauncherController& controller, const GameRecord& game);

class InstallJobs {
public:
    InstallJobs(InstallJobContext context, InstallJobEngine engine);
    ~InstallJobs();
    InstallJobs(const InstallJobs&) = delete;
    InstallJobs& operator=(const InstallJobs&) = delete;

    // Fills the controller's job services (startJob, togglePause, resumeJobIfPaused,
    // cancelJob, adoptVerifiedBuild and the older job seams).
    void install();

    // Creates and starts a job; ignored while the game already has one or is not in
    // the catalogue. While another game's job exists here or in another process, the
    // game is queued instead (services.queueDownload; without it, nothing happens). An
    // invite-only game the account is not invited to gets the "Closed alpha" toast.
    void startJob(const std::string& gameId, std::optional<std::string> chosenFolder = std::nullopt,
                  bool trustRecord = true, std::optional<HandedOverCheck> handedOver = std::nullopt);
    void togglePause();
    void resumeIfPaused();
    // Abandons the job: no resume record, and the partial folder of a running pass
    // is removed once the pass has stopped.
    void cancelJob();
    // At start-up (each catalogue application): the remembered download becomes a
    // paused job when its game is live; otherwise it is forgotten.
    void restoreRemembered();
    // Resumes the restored job once, when it had not been paused by the player and a
    // session exists.
    void tryAutoResume();
    // After sign-out: the job ends here (a running pass pauses), the remembered
    // download stays for the next sign-in.
    void endActiveJob();
    QCoro::Task<void> adoptVerifiedBuild(std::string gameId, std::string folder, std::optional<ClientRecord> record,
                                         FetchedManifest fetched, PlanResult plan);

    // The one-time check's progress (the game page shows it).
    CheckProgress& checkProgress() { return m_checkProgress; }
    // A pass is running (its download may still be winding down after a pause).
    bool passRunning() const { return m_passRunning; }
    // Another process holds the machine's job lock now.
    bool lockHeldElsewhere() const;

private:
    struct Ticket {
        std::uint64_t job = 0;
        std::uint64_t drive = 0;
    };

    // Resumes or pauses the job; resumed by the player, the job starts afresh (no
    // file counts as failing its check any more), resumed by the retry timer it does not.
    void flipPause(bool byPlayer);
    void startDriver();
    QCoro::Task<void> drive(Ticket ticket);
    QCoro::Task<void> runPass(Ticket ticket, FetchedManifest fetched, std::string folder,
                              std::optional<PlanResult> plan);
    QCoro::Task<void> complete(Ticket ticket, FetchedManifest fetched, std::string folder, DownloadResult result);
    void interruptAfterFailedPass(const DownloadResult& result, const Manifest& manifest);
    void interruptForManifest();
    void abandonAfterVerificationFailure();
    void scheduleRetry();
    void stopRetryTimers();
    void afterPass();
    void releaseLockWhenIdle();
    // Takes the machine's job lock for this process. When another process holds it,
    // whenHeldElsewhere runs instead of the "Download already running" toast.
    bool takeLock(const std::function<void()>& whenHeldElsewhere = {});
    // A job has ended (completed, cancelled, abandoned): the next queued game starts.
    void startNextQueued();
    void saveResumeRecord(bool forced);
    void report(DiagnosticsOutcome outcome, bool forced, const DownloadJob& job, const std::string& build,
                std::optional<DownloadFailure> failure, std::optional<std::string> error);
    void recomputeStatuses();
    // Remembers that the catalogue's build id and the installed one name the same build.
    void noteBuild(const std::string& gameId, const FetchedManifest& fetched);
    void logError(const std::string& line) const { m_errorLog.append(line); }

    // While the job here is paused and another process holds the machine's job lock,
    // the job shows that process's run (DownloadJob::heldElsewhere, its progress from
    // the remembered download), looked at again every 5 s until the lock is free.
    void followJobHeldElsewhere();
    // The other process let the job go. A job it paused stays paused here; one it
    // completed or cancelled (its remembered download no longer names the game) ends
    // here too, after the installs are read again from the data folder: the game shows
    // what that process left, and the next queued game may start.
    void followJobEndedElsewhere();

    bool isCurrent(const Ticket& ticket) const;
    bool isRunning(const Ticket& ticket) const;
    ClientRecord& recordFor(const std::string& folder);

    LauncherController& m_controller;
    const DownloadErrorLog& m_errorLog;
    ClientRecordSaver& m_saver;
    DownloadReporter& m_reporter;
    std::function<InstallStatusInputs()> m_statusInputs;
    std::optional<std::filesystem::path> m_lockFile;
    bool m_autoResume;
    InstallJobEngine m_engine;

    std::uint64_t m_jobSerial = 0;   // changes with every new job
    std::uint64_t m_driveSerial = 0; // changes with every driver start
    std::optional<FetchedManifest> m_jobManifest;
    std::map<std::string, HandedOverCheck> m_handedOver;
    DownloadPass* m_runningPass = nullptr; // owned by the pass's coroutine
    bool m_passRunning = false;
    bool m_driveAfterPass = false;         // resumed or restarted while a pass wound down
    std::optional<std::string> m_removePartialAfterPass;
    TimerHandle m_retryTimer;
    TimerHandle m_retryTick;
    TimerHandle m_heldElsewhereLook;
    ResumeSaveThrottle m_resumeThrottle;
    CheckProgress m_checkProgress;
    std::optional<platform::JobLock> m_lock;
};

// The job lock's file in the data folder.
std::filesystem::path jobLockFile(const std::filesystem::path& dataFolder);

// The player's text for a job lock another process holds.
std::string jobLockHeldText(const platform::JobLockHolder& holder);

} // namespace cvn
