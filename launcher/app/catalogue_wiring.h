#pragma once
// The catalogue, the account feeds and the install records as the controller reaches
// them: builds the catalogue service, the feeds, the download error log, the client
// record saver, the diagnostics reporter and the registry adoption, and fills the
// controller's services with them. Lives as long as the controller (LauncherCore
// holds both).
//
// Left to the install-jobs layer: the running job (activeDownloadGameId), restoring
// and resuming the remembered download, and starting a job (startInstallInFolder).
// While startInstallInFolder is unset the registry adoption does not run, so no game
// is announced as found without a job to check it.

#include "app/account_feeds.h"
#include "app/catalogue_service.h"
#include "catalogue/catalogue_log.h"
#include "install/client_record_saver.h"
#include "install/download_diagnostics.h"
#include "install/download_error_log.h"
#include "install/registry_adoption.h"

#include <filesystem>
#include <optional>

namespace cvn {

class ApiClient;
class LauncherController;
class SessionManager;

struct CatalogueWiringOptions {
    // The command line shows no toasts: it must not take notices, which the
    // service hands out only once.
    bool takeNotices = true;
    // The command line decides itself which job runs: a remembered download comes
    // back paused and is not resumed on its own.
    bool resumeDownloads = true;
};

class CatalogueWiring {
public:
    CatalogueWiring(LauncherController& controller, ApiClient& api, SessionManager& session,
                    std::optional<std::filesystem::path> dataFolder, CatalogueWiringOptions options = {});

    // Fills the controller's catalogue, feed and adoption services.
    void install();

    CatalogueService& catalogue() { return m_catalogue; }
    AccountFeeds& feeds() { return m_feeds; }
    const CatalogueLog& catalogueLog() const { return m_log; }
    const DownloadErrorLog& downloadErrorLog() const { return m_errorLog; }
    ClientRecordSaver& clientRecordSaver() { return m_saver; }
    DownloadReporter& downloadReporter() { return m_reporter; }

    // The inputs of the install statuses as they stand now; client records come
    // through the controller's cache (moving legacy hashes out of installs.json).
    InstallStatusInputs statusInputs();

private:
    void adoptInstalledGames();

    LauncherController& m_controller;
    ApiClient& m_api;
    SessionManager& m_session;
    std::optional<std::filesystem::path> m_dataFolder;
    CatalogueWiringOptions m_options;
    CatalogueLog m_log;
    DownloadErrorLog m_errorLog;
    ClientRecordSaver m_saver;
    DownloadReporter m_reporter;
    RegistryAdopter m_adopter;
    CatalogueService m_catalogue;
    AccountFeeds m_feeds;
};

} // namespace cvn
