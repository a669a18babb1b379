#pragma once
// The launcher's core as both faces use it: the graphical launcher and the `cvn`
// command line build the same install store, controller, service client and session
// from the data folder, and wire the hooks that need no window (the logon entry
// follows the setting; sign-in renewal and sign-out clean-up) and the install jobs. The graphical
// start-up adds the window, the single-instance listener and the interface.

#include "app/autostart_sync.h"
#include "app/catalogue_wiring.h"
#include "app/game_maintenance.h"
#include "app/launcher_controller.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace cvn {

class ApiClient;
class AutoUpdates;
class InstallJobs;
class SecureTokenStore;
class PlayWiring;
class QueuedDownloads;
class SessionManager;
class TransferThread;

class LauncherCore {
public:
    explicit LauncherCore(CatalogueWiringOptions catalogueOptions = {});
    ~LauncherCore();

    LauncherController& controller() { return *m_controller; }
    AutostartSync& autostart() { return m_autostart; }
    ApiClient& api() { return *m_api; }
    SessionManager& session() { return *m_session; }
    CatalogueWiring& catalogue() { return *m_catalogue; }
    GameMaintenance& maintenance() { return *m_maintenance; }
    PlayWiring& play() { return *m_play; }
    InstallJobs& jobs() { return *m_jobs; }
    QueuedDownloads& queue() { return *m_queue; }
    const std::optional<std::filesystem::path>& dataFolder() const { return m_dataFolder; }

private:
    std::optional<std::filesystem::path> m_dataFolder;
    AutostartSync m_autostart;
    std::unique_ptr<LauncherController> m_controller;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SecureTokenStore> m_vault;
    std::unique_ptr<SessionManager> m_session;
    std::unique_ptr<CatalogueWiring> m_catalogue;
    std::unique_ptr<GameMaintenance> m_maintenance;
    std::unique_ptr<PlayWiring> m_play;
    std::unique_ptr<TransferThread> m_transfers;
    std::unique_ptr<InstallJobs> m_jobs;
    std::unique_ptr<QueuedDownloads> m_queue;
    std::unique_ptr<AutoUpdates> m_autoUpdates; // the window's only: `cvn update --all` runs its own round
};

} // namespace cvn
