#pragma once
// `SelfUpdater` keeps the launcher itself current: it asks the service whether a
// newer launcher exists, downloads the signed installer into the temporary folder,
// records the attempt in "self_update.json", starts the installer silently and
// detached, and ends the launcher; at the next start it reports whether the update
// took effect. Nothing is run unless its description was signed with the build's
// key, its address is https and the file has exactly the published size and
// SHA-256 (checked again just before it is started, from a folder only this user
// can write). Lives for the whole process, on the interface thread.

#include "core/clock.h"
#include "net/http_client.h"
#include "selfupdate/installer_download.h"
#include "selfupdate/self_update_record.h"
#include "selfupdate/update_offer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;

struct SelfUpdaterConfig {
    std::string runningVersion;
    std::string publicKey;                           // base64 Ed25519 key of the build
    std::optional<std::filesystem::path> dataFolder; // none: no record is written or read
    std::filesystem::path temporaryFolder;
    std::filesystem::path runningExecutable;
    HttpClientOptions downloadHttp;                  // the installer's server
    InstallerDownloadLimits downloadLimits;
    // The package manager owns the launcher's files (a "package-managed" file lies
    // beside the program): offers then never carry an installer, so the player is
    // only told that a new version exists and where to get it.
    bool packageManaged = false;
    Millis exitDelay{300};
    std::function<void()> endProcess;                // after the installer has started

    // The build's version, key and certificate authorities, the system's temporary
    // folder, the running program (and whether a package manager installed it), and a
    // process end through the event loop.
    static SelfUpdaterConfig fromBuildSettings(std::optional<std::filesystem::path> dataFolder);
};

// What updateNow tells the screen while it runs.
struct UpdateScreen {
    // received ÷ size when it has moved by 0.01 or more, or the download is complete;
    // none once the installer is being started.
    std::function<void(std::optional<double>)> progress;
    // False once the start-up screen has gone: the installer is then not started.
    std::function<bool()> present;
};

class SelfUpdater {
public:
    SelfUpdater(ApiClient& api, SelfUpdaterConfig config);
    ~SelfUpdater();

    // GET "/v1/launcher" and what it offers; never fails (offline for any trouble,
    // with "update check: " + the reason on the debug output).
    QCoro::Task<UpdateOffer> checkForUpdate();

    // Downloads the installer of version into the update folder. Raises UpdateError.
    QCoro::Task<VerifiedInstaller> downloadInstaller(InstallerInfo installer, std::string version,
                                                     std::function<void(std::int64_t, std::int64_t)> progress);

    // Checks the file once more, writes "self_update.json" (errors ignored), makes the
    // file executable by this user only and starts it detached with the setup
    // switches. Raises UpdateError when the file changed, std::runtime_error when it
    // cannot be started.
    QCoro::Task<void> runInstaller(VerifiedInstaller installer, std::string version);

    // Download, run, end the process (after exitDelay). Does nothing while an update
    // runs or when the offer has no installer. Answers the error text for the screen
    // on failure: "Update failed: " + message + "." for a download failure, else
    // "Update failed. Check your connection."; none otherwise.
    QCoro::Task<std::optional<std::string>> updateNow(UpdateOffer offer, UpdateScreen screen);
    bool updating() const { return m_updating; }

    // Once per run: reads and removes the previous run's "self_update.json" (at once,
    // before any wait), keeps a failed one for lastUpdateFailedRecently, and posts
    // the outcome to "/v1/diagnostics" (every error ignored).
    QCoro::Task<void> reportLastUpdate();

    // True when the previous run's record shows a failed attempt to install version
    // less than an hour before now.
    bool lastUpdateFailedRecently(const std::string& version, WallTime now) const;

    const SelfUpdaterConfig& config() const { return m_config; }

private:
    ApiClient& m_api;
    SelfUpdaterConfig m_config;
    HttpClient m_download;
    bool m_updating = false;
    bool m_reported = false;
    std::optional<SelfUpdateRecord> m_failedRecord;
};

// Whether a new progress fraction is worth showing: it differs from the shown one
// by 0.01 or more, or the download is complete.
bool progressWorthShowing(std::optional<double> shown, double next, bool complete);

} // namespace cvn
