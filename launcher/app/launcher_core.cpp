/*
 * Builds the launcher's object graph around one controller and ties its parts together. Parts are
 * created in dependency order, and those with an `install()` get that call straight after
 * construction. Later parts take references to earlier ones, so reordering the steps would
 * dereference pointers that are still empty.
 */
#include "app/launcher_core.h"

#include "app/play_wiring.h"
#include "app/install_job_engine.h"
#include "app/auto_updates.h"
#include "app/install_jobs.h"
#include "app/queued_downloads.h"
#include "app/session_manager.h"
#include "core/worker_pool.h"
#include "install/manifest_verification.h"
#include "net/api_client.h"
#include "net/secure_token_store.h"
#include "platform/data_folder.h"

namespace cvn {

LauncherCore::LauncherCore(CatalogueWiringOptions catalogueOptions) : m_dataFolder(platform::dataFolder())
{
    // Loaded first because the controller takes the store over by move; its game list starts
    // empty.
    InstallStore installStore = InstallStore::load(m_dataFolder);
    m_controller = std::make_unique<LauncherController>(std::vector<GameRecord>{}, std::move(installStore), m_dataFolder);
    // Runs on every settings change, not just when `startWithWindows` changed. The captured `this`
    // ties the hook to this object's address.
    m_controller->hooks.onSettingsChanged = [this](const Settings& settings) {
        m_autostart.request(settings.startWithWindows);
    };
    m_controller->hooks.bootLoad = [this] { return m_controller->bootLoad(); };

    m_api = std::make_unique<ApiClient>();
    m_vault = makeTokenStore();
    m_session = std::make_unique<SessionManager>(*m_controller, *m_api, *m_vault);
    m_session->install();
    m_catalogue = std::make_unique<CatalogueWiring>(*m_controller, *m_api, *m_session, m_dataFolder, catalogueOptions);
    m_catalogue->install();
    m_maintenance = std::make_unique<GameMaintenance>(*m_controller);
    m_maintenance->install();
    // Signed calls go through the session by way of the lambda, while the error log and record
    // saver are shared with the install jobs below.
    m_play = std::make_unique<PlayWiring>(
        *m_controller, PlayWiringParts{*m_api, [this](SignedCall call) { return m_session->callWithSession(std::move(call)); },
                                       m_catalogue->downloadErrorLog(), m_catalogue->clientRecordSaver(),
                                       manifestPublicKey()});
    m_play->install();

    m_transfers = std::make_unique<TransferThread>();
    // Stays empty without a data folder, so the jobs then get no lock file path.
    std::optional<std::filesystem::path> lockFile;
    if (m_dataFolder)
        lockFile = jobLockFile(*m_dataFolder);
    // `statusInputs` is wrapped in a lambda so it is read at each call, not fixed here.
    m_jobs = std::make_unique<InstallJobs>(
        InstallJobContext{*m_controller, m_catalogue->downloadErrorLog(), m_catalogue->clientRecordSaver(),
                          m_catalogue->downloadReporter(), [this] { return m_catalogue->statusInputs(); }, lockFile,
                          catalogueOptions.resumeDownloads},
        installJobEngine(*m_controller, *m_api, *m_session, *m_transfers, m_catalogue->downloadErrorLog()));
    m_jobs->install();
    m_queue = std::make_unique<QueuedDownloads>(*m_controller, *m_jobs, catalogueOptions.resumeDownloads);
    m_queue->install();
    // With `resumeDownloads` off, no automatic updates object is created.
    if (catalogueOptions.resumeDownloads) {
        m_autoUpdates = std::make_unique<AutoUpdates>(*m_controller);
        m_autoUpdates->install();
    }
}

// The body runs before members are destroyed, so work still finishing can reach the controller and
// session.
LauncherCore::~LauncherCore()
{
    // Before anything else goes: the pools' work of this core ends, and their threads
    // with it, while the process is still whole.
    endWorkerThreads(std::chrono::seconds(5));
}

} // namespace cvn
