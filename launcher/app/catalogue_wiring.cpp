/*
 * Owns the catalogue, feed, log and adoption objects and connects them to the controller in both
 * directions. After install() the controller calls its services, which forward to these objects;
 * they in turn read the controller's current state through the functions given to them here.
 * Nothing is snapshotted at construction, so changed settings, sign-in state or a service filled
 * in later are seen at the next call. The stored functions capture this object, so it must stay
 * alive and in place while they can be called.
 */
#include "app/catalogue_wiring.h"

#include "app/launcher_controller.h"
#include "install/client_record_cache.h"

namespace cvn {

// Members are initialised in the order of their declaration, not of this list. The logs read
// m_dataFolder, since the parameter has been moved from by then, and the saver and the catalogue
// take logs that must already exist. Keep m_dataFolder first, the logs next and their users last
// when adding a member.
CatalogueWiring::CatalogueWiring(LauncherController& controller, ApiClient& api, SessionManager& session,
                                 std::optional<std::filesystem::path> dataFolder, CatalogueWiringOptions options)
    : m_controller(controller)
    , m_api(api)
    , m_session(session)
    , m_dataFolder(std::move(dataFolder))
    , m_options(options)
    , m_log(m_dataFolder)
    , m_errorLog(m_dataFolder)
    , m_saver(m_errorLog)
    , m_reporter([this](const Json& record) {
        // Nobody waits for the report: its answer and failures are ignored.
        (void)signedServiceCall(m_api, m_session, "POST", "/v1/me/diagnostics", dumpCompact(record));
    })
    , m_adopter(RegistryAdoptionHooks{
          .sessionExists = [this] { return m_controller.accessToken.has_value(); },
          .downloadRunning =
              [this] {
                  // The service belongs to another layer and may be unset; that counts as no
                  // download running.
                  const auto& running = m_controller.services.activeDownloadGameId;
                  return running && running().has_value();
              },
          .readEntry = {},
          .trustSizes = [this](const std::string& gameId) { m_controller.trustSizes.insert(gameId); },
          .toastInfo = [this](const std::string& title,
                              const std::string& message) { m_controller.toastInfo(title, message); },
          .startJob =
              [this](const std::string& gameId, const std::string& folder) {
                  // Checked at the time of the call, because the service may be filled in after
                  // this object is built.
                  if (m_controller.services.startInstallInFolder)
                      m_controller.services.startInstallInFolder(gameId, folder);
              },
      })
    , m_catalogue(api, controller, m_log, [this] { return statusInputs(); })
    , m_feeds(api, session, controller, [this] { return statusInputs(); })
{
}

InstallStatusInputs CatalogueWiring::statusInputs()
{
    LauncherController& c = m_controller;
    // The lookup is handed out and may run after this function has returned, so it captures this
    // object and not the local reference c.
    ClientRecordLookup lookup = [this](const GameRecord& game, const std::string& folder) -> std::optional<ClientRecord> {
        LauncherController& owner = m_controller;
        // Built anew for each lookup, so a changed install folder takes effect at once.
        ClientRecordSources sources{owner.installStore, owner.settings.installDir, m_errorLog, {}};
        // The cache answers with a pointer, null when there is no record; the caller receives a
        // copy and so does not depend on the cache entry staying in place.
        if (const ClientRecord* record = clientRecordFor(owner.clientRecords, game, folder, sources))
            return *record;
        return std::nullopt;
    };
    return InstallStatusInputs{c.installStore, c.buildAliases, c.settings.installDir, std::move(lookup)};
}

void CatalogueWiring::adoptInstalledGames()
{
    LauncherController& c = m_controller;
    if (!c.services.startInstallInFolder)
        return;
    // Runs in the background; the adopter and the install store live for the run.
    (void)m_adopter.run(c.games, c.invites, c.installStore);
}

void CatalogueWiring::install()
{
    ControllerServices& s = m_controller.services;
    s.fetchCatalogue = [this] { return m_catalogue.fetchCatalogue(); };
    s.applyCatalogue = [this](std::vector<GameRecord> games) { m_catalogue.applyCatalogue(std::move(games)); };
    s.appendCatalogueLog = [this](const std::string& message) { m_log.write(message); };
    s.deleteOldCatalogueCache = [this] { CatalogueService::deleteLegacyCache(m_dataFolder); };
    s.sanitiseError = [this](const std::string& error) { return m_catalogue.sanitise(error); };
    s.refreshPlayerCounts = [this] { return m_feeds.refreshPlayerCounts(); };
    s.refreshAccountState = [this] { return m_feeds.refreshAccountState(); };
    // Without takeNotices the service is left as it was, so a caller has to check that it is set.
    if (m_options.takeNotices)
        s.fetchNotices = [this] { return m_feeds.fetchNotices(); };
    s.fetchNotifications = [this] { return m_feeds.fetchNotifications(); };
    s.claimMission = [this](std::int64_t missionNumber) { return m_feeds.claimMission(missionNumber); };
    s.markAllNotificationsRead = [this] { m_feeds.markAllNotificationsRead(); };
    s.adoptInstalledGames = [this] { adoptInstalledGames(); };
}

} // namespace cvn
