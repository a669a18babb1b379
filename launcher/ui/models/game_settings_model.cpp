/*
 * Feeds one game's settings dialog from the controller's live record and turns its buttons into
 * calls on the controller's services. Texts look the game up by id on each read, and a listener on
 * the controller re-emits the change signal so that a view reads them again. The phase gates the
 * actions: folder change, repair and the uninstall question start from the main phase, while the
 * confirmed move and removal need their own confirmation phase. Picking a folder and removing a
 * game are coroutines that can outlive the dialog, so they hold a guarded pointer and test it
 * after waiting.
 */
#include "ui/models/game_settings_model.h"

#include "app/launcher_controller.h"
#include "install/game_folder.h"
#include "ui/interface_context.h"
#include "ui/models/game_folder_text.h"
#include "ui/rules/install_folder.h"

namespace cvn {
namespace {

// A game with the `update` status counts as installed too, so it gets the maintenance section, the
// folder confirmation, repair and uninstall.
bool hasInstalledBuild(const GameRecord& game)
{
    return game.status == GameStatus::installed || game.status == GameStatus::update;
}

} // namespace

GameSettingsModel::GameSettingsModel(QObject* parent) : GameSettingsModel(interfaceContext(), parent) {}

GameSettingsModel::GameSettingsModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // The lambda captures `this`, so the returned id is kept for the destructor to remove it; a
    // listener left behind would call into a destroyed model. The context is held by reference and
    // must outlive the model.
    m_listener = m_context.controller->addListener([this] { emit changed(); });
}

GameSettingsModel::~GameSettingsModel()
{
    m_context.controller->removeListener(m_listener);
}

// Returns to the main phase and forgets the chosen folder, so a confirmation already open for the
// previous game isn't carried over to the new one.
void GameSettingsModel::setGameId(const QString& id)
{
    m_gameId = id.toStdString();
    m_phase = Main;
    m_chosenFolder.clear();
    emit changed();
}

void GameSettingsModel::setPhase(int phase)
{
    m_phase = phase;
    emit changed();
}

QString GameSettingsModel::heading() const
{
    // The record is looked up on each read instead of keeping the pointer, so a game dropped from
    // the catalogue gives an empty text.
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game ? QString::fromStdString(game->title) + QStringLiteral(" settings") : QString();
}

QString GameSettingsModel::installFolder() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game ? QString::fromStdString(installFolderOf(*m_context.controller, *game)) : QString();
}

QString GameSettingsModel::installSize() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game ? QString::fromStdString(installSizeText(*m_context.controller, *game)) : QString();
}

bool GameSettingsModel::jobRunning() const
{
    return m_context.controller->currentJob.has_value();
}

// Doesn't depend on a running job: during a download the section stays and only the hint changes,
// while `repair` and `askUninstall` do their own refusing.
bool GameSettingsModel::maintenanceShown() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game && hasInstalledBuild(*game);
}

QString GameSettingsModel::maintenanceHint() const
{
    return jobRunning() ? QStringLiteral("Available when the current download finishes.")
                        : QStringLiteral("Repair checks every file and downloads only damaged or missing ones.");
}

QString GameSettingsModel::confirmTitle() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (!game)
        return {};
    const QString title = QString::fromStdString(game->title);
    if (m_phase == ConfirmFolder)
        return QStringLiteral("Use this folder for ") + title + QLatin1Char('?');
    if (m_phase == ConfirmUninstall)
        return QStringLiteral("Uninstall ") + title + QLatin1Char('?');
    // `Main` gets this text as well as `Uninstalling`, so the title is meaningful only once the
    // phase has left `Main`.
    return QStringLiteral("Uninstalling…");
}

QString GameSettingsModel::confirmText() const
{
    if (m_phase == ConfirmFolder)
        return QStringLiteral("Files already in it are checked and reused; anything missing is downloaded (up to ")
            + installSize() + QStringLiteral("). The current folder is left as it is.");
    if (m_phase == ConfirmUninstall)
        return QStringLiteral("This removes the game and frees ") + installSize() + QStringLiteral(". Cloud saves are kept.");
    return {};
}

void GameSettingsModel::change()
{
    // `runChange` uses the game lookup unchecked before its first wait. This guard makes that
    // valid, because a QCoro task starts running inside the call itself.
    if (m_phase != Main || jobRunning() || !m_context.pickFolder || !m_context.controller->findGame(m_gameId))
        return;
    // Nobody waits: the dialog follows the answer while it is still open.
    (void)runChange(QPointer<GameSettingsModel>(this), &m_context, m_gameId);
}

// Static, with the id taken by value, so that the coroutine needs nothing from the dialog while it
// waits.
QCoro::Task<void> GameSettingsModel::runChange(QPointer<GameSettingsModel> dialog, InterfaceContext* context,
                                               std::string gameId)
{
    std::string current = installFolderOf(*context->controller, *context->controller->findGame(gameId));
    auto picking = context->pickFolder(current);
    const std::optional<std::string> picked = co_await picking;
    const GameRecord* game = context->controller->findGame(gameId); // the catalogue may have changed meanwhile
    // A destroyed dialog, a pick without an answer and a game that left the catalogue all end here
    // with nothing changed.
    if (!dialog || !picked || !game)
        co_return;
    const std::string folder = gameFolderInPick(*picked, defaultFolderName(game->title));
    // Picking the folder already in use is no change, so the dialog stays open in its current
    // phase.
    if (sameFolder(folder, installFolderOf(*context->controller, *game)))
        co_return;
    // For an installed game the folder is only remembered here, and `useChosenFolder` applies it
    // after the confirmation. Other games get the new location at once.
    if (hasInstalledBuild(*game)) {
        dialog->m_chosenFolder = folder;
        dialog->setPhase(ConfirmFolder);
        co_return;
    }
    // The dialog may go away in response, so nothing below this signal touches it.
    emit dialog->closeRequested();
    if (context->controller->services.moveInstall)
        context->controller->services.moveInstall(gameId, folder);
    context->controller->toastInfo("Install location set", game->title + " will be installed in " + folder
                                                               + ". Files already there are checked and reused.");
}

void GameSettingsModel::repair()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (m_phase != Main || jobRunning() || !game || !hasInstalledBuild(*game))
        return;
    // Copied first, so the toast doesn't read the record after the signal and the service call
    // have run other code.
    const std::string title = game->title;
    emit closeRequested();
    if (m_context.controller->services.repairGame)
        m_context.controller->services.repairGame(m_gameId);
    m_context.controller->toastInfo("Repairing " + title,
                                    "Every file is checked. Only damaged or missing ones are downloaded.");
}

void GameSettingsModel::askUninstall()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (m_phase == Main && !jobRunning() && game && hasInstalledBuild(*game))
        setPhase(ConfirmUninstall);
}

// `Uninstalling` is left out on purpose of the order: a removal that has begun can't be turned
// back into the main view from here.
void GameSettingsModel::back()
{
    if (m_phase == ConfirmFolder || m_phase == ConfirmUninstall)
        setPhase(Main);
}

void GameSettingsModel::useChosenFolder()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (m_phase != ConfirmFolder || !game)
        return;
    // Both values are copied before the close request, so the later steps don't read the record or
    // the chosen folder again.
    const std::string title = game->title;
    const std::string folder = m_chosenFolder;
    emit closeRequested();
    if (m_context.controller->services.moveInstall)
        m_context.controller->services.moveInstall(m_gameId, folder);
    m_context.controller->toastInfo("Moving " + title,
                                    "Files already in that folder are checked and reused; anything missing is downloaded.");
}

void GameSettingsModel::uninstall()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    // The service is checked before the phase changes. Without it nothing would finish and close
    // the dialog, and `back` doesn't leave `Uninstalling`.
    if (m_phase != ConfirmUninstall || !game || !m_context.controller->services.uninstallGame)
        return;
    setPhase(Uninstalling);
    // Nobody waits: the dialog shows the phase until the uninstall completes.
    (void)runUninstall(QPointer<GameSettingsModel>(this), &m_context, m_gameId, game->title);
}

QCoro::Task<void> GameSettingsModel::runUninstall(QPointer<GameSettingsModel> dialog, InterfaceContext* context,
                                                  std::string gameId, std::string title)
{
    auto removal = context->controller->services.uninstallGame(gameId);
    co_await removal;
    // If the dialog went away during the wait, neither the close request nor the toast follows.
    if (!dialog)
        co_return;
    emit dialog->closeRequested();
    context->controller->toastSuccess("Uninstalled", title + " was removed from this PC.");
}

} // namespace cvn
