#include "selfupdate/self_updater.h"

#include "core/build_settings.h"
#include "core/debug_log.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/worker_pool.h"
#include "net/api_client.h"
#include "platform/private_folder.h"
#include "platform/process.h"
#include "selfupdate/installer_files.h"
#include "selfupdate/setup_log_digest.h"
#include "net/sha256_stream.h"
#include "selfupdate/update_error.h"

#include <QCoreApplication>

#include <cmath>

namespace cvn {
namespace {

// How long after a failed attempt lastUpdateFailedRecently keeps answering true for the same
// version.
constexpr auto kRetryGuard = std::chrono::hours(1);

// Off the event loop: the file still has the published size and SHA-256.
bool stillAsPublished(const std::filesystem::path& file, const InstallerInfo& info)
{
    std::error_code ec;
    // On an error this holds no real length, so the result below tests ec before it looks at the
    // size.
    const auto size = std::filesystem::file_size(file, ec);
    const auto digest = sha256HexOfFile(pathToUtf8(file));
    return !ec && static_cast<std::int64_t>(size) == info.size && digest && *digest == info.sha256;
}

// Off the event loop: executable by its owner only, then started.
platform::DetachedStart makeExecutableAndStart(const std::filesystem::path& file,
                                               const std::vector<std::string>& arguments)
{
    std::error_code ec;
    // Replace sets exactly the owner's read, write and execute rights and drops those of group and
    // others. A failure here is returned as "not started", so the file is never launched with
    // other rights.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    if (ec)
        return platform::DetachedStart{false, ec.message()};
    return platform::startDetached(file, arguments);
}

} // namespace

SelfUpdaterConfig SelfUpdaterConfig::fromBuildSettings(std::optional<std::filesystem::path> dataFolder)
{
    SelfUpdaterConfig config;
    config.runningVersion = launcherVersion();
    config.publicKey = buildSettings().publicKey;
    config.dataFolder = std::move(dataFolder);
    std::error_code ec;
    config.temporaryFolder = std::filesystem::temp_directory_path(ec);
    config.runningExecutable = platform::currentExecutablePath();
    config.packageManaged = std::filesystem::exists(config.runningExecutable.parent_path() / "package-managed", ec);
    config.downloadHttp.caFile = buildSettings().caFile;
    config.endProcess = [] { QCoreApplication::exit(0); };
    return config;
}

// The download client is built from m_config because config has already been moved from. This
// relies on m_config being declared before m_download.
SelfUpdater::SelfUpdater(ApiClient& api, SelfUpdaterConfig config)
    : m_api(api), m_config(std::move(config)), m_download(m_config.downloadHttp)
{
}

SelfUpdater::~SelfUpdater() = default;

QCoro::Task<UpdateOffer> SelfUpdater::checkForUpdate()
{
    OfferReading reading;
    try {
        auto request = m_api.getLauncherOffer();
        const ServiceAnswer answer = co_await request;
        reading = readUpdateOffer(answer.status, answer.body, m_config.runningVersion, m_config.publicKey);
    } catch (const std::exception& error) {
        reading.error = error.what();
    }
    if (reading.error)
        debugOutput("update check: " + *reading.error);
    if (m_config.packageManaged)
        reading.offer.installer.reset();
    co_return std::move(reading.offer);
}

QCoro::Task<VerifiedInstaller> SelfUpdater::downloadInstaller(InstallerInfo installer, std::string version,
                                                              std::function<void(std::int64_t, std::int64_t)> progress)
{
    const std::filesystem::path folder = installerFolder(m_config.temporaryFolder);
    // The name is checked before the folder is made, so a rejected version leaves nothing on disk.
    const auto file = installerFile(folder, version);
    if (!file)
        throw UpdateError("download failed (the offered version cannot name a file)");
    const platform::FolderResult made = platform::makePrivateFolder(folder);
    if (!made.ok)
        throw UpdateError("download failed (" + made.error + ")");
    auto download = downloadInstallerFile(m_download, std::move(installer), *file, std::move(progress),
                                          m_config.downloadLimits);
    co_return co_await download;
}

QCoro::Task<void> SelfUpdater::runInstaller(VerifiedInstaller installer, std::string version)
{
    // The file may have changed since the download, so it is hashed again. The lambda owns copies
    // of the path and the published values and shares nothing with this coroutine across threads.
    auto check = runOnWorker([file = installer.file(), info = installer.info()] { return stillAsPublished(file, info); });
    if (!co_await check)
        throw UpdateError("the download doesn't match the published file");

    // Nothing checks version here, so it must be a text that installerFile has accepted; updateNow
    // passes the same one to both steps.
    const std::filesystem::path logFile = setupLogFile(installer.file().parent_path(), version);
    // Written before the start because the installer may close this process soon after. If the
    // start then fails, the record stays, and the next run counts the attempt as failed.
    if (m_config.dataFolder) {
        const SelfUpdateRecord record{m_config.runningVersion, version, clock().now(), pathToUtf8(logFile)};
        const FileResult written =
            writeFileAtomically(*m_config.dataFolder / kSelfUpdateRecordName, selfUpdateRecordText(record));
        if (!written)
            debugOutput("self-update: record not written (" + written.error + ")");
    }
    auto start = runOnWorker([file = installer.file(),
                              arguments = installerArguments(logFile, m_config.runningExecutable)] {
        return makeExecutableAndStart(file, arguments);
    });
    const platform::DetachedStart started = co_await start;
    // This is not an UpdateError, so updateNow sends the detail to the debug output and shows its
    // general message.
    if (!started.started)
        throw std::runtime_error("the installer could not be started (" + started.error + ")");
    debugOutput("self-update: installer started for " + version);
}

QCoro::Task<std::optional<std::string>> SelfUpdater::updateNow(UpdateOffer offer, UpdateScreen screen)
{
    if (m_updating || !offer.installer)
        co_return std::nullopt;
    m_updating = true;
    const std::string version = offer.version.value_or("new");
    std::optional<double> shown = 0.0;
    try {
        auto download = downloadInstaller(*offer.installer, version, [&](std::int64_t received, std::int64_t total) {
            const double fraction = total > 0 ? static_cast<double>(received) / static_cast<double>(total) : 0.0;
            if (progressWorthShowing(shown, fraction, received == total)) {
                shown = fraction;
                if (screen.progress)
                    screen.progress(fraction);
            }
        });
        VerifiedInstaller installer = co_await download;
        if (screen.present && !screen.present()) {
            m_updating = false;
            co_return std::nullopt;
        }
        if (screen.progress)
            screen.progress(std::nullopt);
        auto run = runInstaller(std::move(installer), version);
        co_await run;
    } catch (const UpdateError& error) {
        debugOutput(std::string("self-update: ") + error.what());
        m_updating = false;
        co_return "Update failed: " + std::string(error.what()) + ".";
    } catch (const std::exception& error) {
        debugOutput(std::string("self-update: ") + error.what());
        m_updating = false;
        co_return std::string("Update failed. Check your connection.");
    }
    co_await sleepFor(m_config.exitDelay);
    if (m_config.endProcess)
        m_config.endProcess();
    co_return std::nullopt;
}

QCoro::Task<void> SelfUpdater::reportLastUpdate()
{
    if (m_reported || !m_config.dataFolder)
        co_return;
    // Set before any wait and even when no record exists, so one run looks for the file only once.
    m_reported = true;
    const std::filesystem::path path = *m_config.dataFolder / kSelfUpdateRecordName;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        co_return;
    const auto text = readWholeFile(path);
    // Removed before the text is parsed, so a damaged record is dropped instead of being met again
    // at every start.
    std::filesystem::remove(path, ec);
    if (!text)
        co_return;
    const auto record = readSelfUpdateRecord(*text);
    if (!record)
        co_return;
    const bool failed = updateFailed(*record, m_config.runningVersion);
    // Kept before the first wait, so lastUpdateFailedRecently can already answer while the log is
    // read and the report is sent.
    if (failed)
        m_failedRecord = record;
    // The log is read off the event loop: it may be large.
    auto digest = runOnWorker([failed, log = record->log]() -> std::optional<std::string> {
        // The log is digested only for a failed update; a completed one yields none and its report
        // has no "error" member.
        return failed ? std::optional(setupLogDigest(log)) : std::nullopt;
    });
    const std::optional<std::string> logDigest = co_await digest;
    const Json report = lastUpdateReport(*record, m_config.runningVersion, logDigest, clock().now());
    try {
        auto post = m_api.postDiagnostics(dumpCompact(report));
        co_await post;
    } catch (const std::exception& error) {
        debugOutput(std::string("self-update: report not sent (") + error.what() + ")");
    }
}

bool SelfUpdater::lastUpdateFailedRecently(const std::string& version, WallTime now) const
{
    // A failure at 10:00 holds the same version back until just before 11:00. The version text
    // must match exactly, so an offer of another version is not affected.
    return m_failedRecord && m_failedRecord->to == version && now - m_failedRecord->at < kRetryGuard;
}

bool progressWorthShowing(std::optional<double> shown, double next, bool complete)
{
    // With 0.50 on screen, 0.505 is skipped and 0.52 is shown. Completion always passes, so the
    // last step is not lost when it is smaller than 0.01.
    return complete || !shown || std::abs(next - *shown) >= 0.01;
}

} // namespace cvn
