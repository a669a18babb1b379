/*
 * Carries out what a player asks of an installed or not yet installed game: repair, move, install
 * into a folder, uninstall. install() places these actions in the controller's services; each
 * looks its game up by id and does nothing when the id is unknown. Repairs, moves and installs end
 * in startJob, which hands the work to the install-jobs service, while a game without an installed
 * version merely gets a new recorded location. Actions that wait look the game up again
 * afterwards, because the pointer they held may no longer be valid.
 */
#include "app/game_maintenance.h"

#include "app/folder_chooser.h"
#include "core/debug_log.h"
#include "core/paths.h"
#include "core/worker_pool.h"
#include "install/game_folder.h"
#include "install/game_folder_removal.h"
#include "install/game_registry.h"

namespace cvn {
namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Only letter case is ignored, so D:\Games\Sky and d:\games\sky count as one folder; separators
// are compared as written.
bool sameFolder(const std::string& a, const std::string& b)
{
    return asciiLower(a) == asciiLower(b);
}

} // namespace

std::string chosenGameFolder(const GameRecord& game, const std::string& picked)
{
    const std::string name = defaultFolderName(game.title);
    std::string folder = picked;
    // A trailing separator would leave the last component empty and the name comparison would
    // fail. One character is kept so that a bare / survives.
    while (folder.size() > 1 && isSeparator(folder.back()))
        folder.pop_back();
    const std::size_t cut = folder.find_last_of("/\\");
    const std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
    if (asciiLower(last) == asciiLower(name))
        return folder;
    return joinNative(folder, name);
}

UninstalledNotice uninstalledNotice(const std::string& gameTitle)
{
    return {"Uninstalled", gameTitle + " was removed from this PC."};
}

GameMaintenance::GameMaintenance(LauncherController& controller, FolderChooser chooser)
    : m_controller(controller), m_chooser(chooser ? std::move(chooser) : FolderChooser(pickFolder))
{
}

void GameMaintenance::install()
{
    // The lambdas hold this object, so it has to live for as long as the controller may call these
    // services.
    ControllerServices& services = m_controller.services;
    services.repairGame = [this](const std::string& gameId) { repairGame(gameId); };
    services.chooseInstallLocation = [this](std::string gameId) { return chooseInstallLocation(std::move(gameId)); };
    services.moveInstall = [this](const std::string& gameId, const std::string& folder) { moveInstall(gameId, folder); };
    services.installInto = [this](const std::string& gameId, const std::string& folder) { installInto(gameId, folder); };
    services.uninstallGame = [this](std::string gameId) { return uninstallGame(std::move(gameId)); };
}

std::string GameMaintenance::currentFolderOf(const GameRecord& game) const
{
    return gameFolder(game, m_controller.installStore, m_controller.settings.installDir);
}

void GameMaintenance::startJob(const std::string& gameId, std::optional<std::string> folder, bool trustRecord)
{
    // Without an install-jobs service nothing starts. The last argument is empty because no
    // finished check is handed over from here.
    if (m_controller.services.startJob)
        m_controller.services.startJob(gameId, std::move(folder), trustRecord, std::nullopt);
}

bool GameMaintenance::waitsInQueue(const std::string& gameId) const
{
    return queuedPlace(m_controller.downloadQueue.queue(), gameId).has_value();
}

void GameMaintenance::repairGame(const std::string& gameId)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        return;
    // No folder means the job works where the game is now; false makes it disregard the stored
    // client record.
    startJob(gameId, std::nullopt, false);
    if (!waitsInQueue(gameId)) // a queued repair has said so already
        m_controller.toastInfo("Repairing " + game->title,
                               "Every file is checked. Only damaged or missing ones are downloaded.");
}

void GameMaintenance::relocate(const GameRecord& game, const std::string& folder)
{
    // The installed version decides, not the status shown: with a build on disk the files have to
    // follow, otherwise the new location is just written down and the screens told.
    if (m_controller.installStore.installedVersion(game.id)) {
        startJob(game.id, folder, true);
    } else {
        m_controller.installStore.setLocation(game.id, folder);
        m_controller.notify();
    }
}

QCoro::Task<void> GameMaintenance::chooseInstallLocation(std::string gameId)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        co_return;
    const std::string current = currentFolderOf(*game);
    auto choosing = m_chooser(current);
    const std::optional<std::string> picked = co_await choosing;
    // The catalogue may have been replaced while the dialog was open.
    game = m_controller.findGame(gameId);
    if (!picked || !game)
        co_return;
    const std::string candidate = chosenGameFolder(*game, *picked);
    // Picking the folder in use ends here, with neither a job nor a toast.
    if (sameFolder(candidate, current))
        co_return;
    if (game->status == GameStatus::installed || game->status == GameStatus::update)
        offerMove(gameId, candidate);
    else
        setLocation(*game, candidate);
}

void GameMaintenance::offerMove(const std::string& gameId, const std::string& folder)
{
    // Nothing moves until the hook calls back. The callback owns copies of the id and folder,
    // since it may run long after this method has returned.
    if (m_controller.hooks.confirmMove)
        m_controller.hooks.confirmMove(gameId, folder, [this, gameId, folder] { moveInstall(gameId, folder); });
}

void GameMaintenance::setLocation(const GameRecord& game, const std::string& folder)
{
    relocate(game, folder);
    m_controller.toastInfo("Install location set",
                           game.title + " will be installed in " + folder + ". Files already there are checked and reused.");
}

void GameMaintenance::moveInstall(const std::string& gameId, const std::string& folder)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        return;
    relocate(*game, folder);
    if (!waitsInQueue(gameId)) // a queued move has said so already
        m_controller.toastInfo("Moving " + game->title,
                               "Files already in that folder are checked and reused; anything missing is downloaded.");
}

void GameMaintenance::installInto(const std::string& gameId, const std::string& folder)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        return;
    const std::string chosen = chosenGameFolder(*game, folder);
    // When the dialog's folder is the current one, no folder is passed on, so the job gets no
    // chosen folder that overrides the recorded one.
    if (sameFolder(chosen, currentFolderOf(*game)))
        startJob(gameId, std::nullopt, true);
    else
        startJob(gameId, chosen, true);
}

QCoro::Task<void> GameMaintenance::uninstallGame(std::string gameId)
{
    const GameRecord* game = m_controller.findGame(gameId);
    if (!game)
        co_return;
    // A job for another game is left running.
    if (m_controller.currentJob && m_controller.currentJob->gameId == gameId && m_controller.services.cancelJob)
        m_controller.services.cancelJob();
    const std::string folder = currentFolderOf(*game);
    m_controller.clientRecords.erase(folder);
    // Read now, because removing the install record below would lose it.
    const std::string executable = m_controller.installStore.executableOf(gameId);
    // A location that was only chosen, with no version recorded, leaves the disk untouched.
    if (m_controller.installStore.installedVersion(gameId) && !executable.empty()) {
        auto removal = runOnWorker([folder, executable] { return removeGameFolder(folder, executable); });
        const std::optional<std::string> failure = co_await removal;
        // A failed deletion is only logged; the records below are removed all the same.
        if (failure)
            debugOutput("uninstall: delete failed (" + *failure + ")");
    }
    m_controller.installStore.remove(gameId);
    if (m_controller.services.dropQueuedDownload)
        m_controller.services.dropQueuedDownload(gameId);
    // The catalogue may have changed during the removal, so the earlier pointer is not used again.
    if (GameRecord* current = m_controller.findGame(gameId)) {
        current->status = GameStatus::notInstalled;
        current->lastPlayed.reset();
    }
    m_controller.notify();
    // The screens have changed already; the action ends once the registry entry is
    // gone too, so that `cvn` does not exit while it is being deleted.
    auto forgetting = deleteGameRegistryEntry(gameId);
    co_await forgetting;
}

} // namespace cvn
