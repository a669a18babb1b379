/*
 * Holds the target folder for a game about to be installed and starts the job there. Setting the
 * game id fills the target with the game's install folder, and a pick replaces it while the dialog
 * still exists. Installing compares the target with that folder again to choose between the
 * ordinary job and an install into a named folder.
 */
#include "ui/models/install_dialog_model.h"

#include "app/launcher_controller.h"
#include "install/game_folder.h"
#include "ui/interface_context.h"
#include "ui/models/game_folder_text.h"
#include "ui/rules/install_folder.h"

namespace cvn {

InstallDialogModel::InstallDialogModel(QObject* parent) : InstallDialogModel(interfaceContext(), parent) {}

InstallDialogModel::InstallDialogModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context) {}

// An id the controller doesn't know clears the target, so a folder from the previous game isn't
// left showing.
void InstallDialogModel::setGameId(const QString& id)
{
    m_gameId = id.toStdString();
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    m_target = game ? installFolderOf(*m_context.controller, *game) : std::string();
    emit changed();
}

QString InstallDialogModel::heading() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game ? QStringLiteral("Install ") + QString::fromStdString(game->title) : QString();
}

QString InstallDialogModel::downloadSize() const
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    return game ? QString::fromStdString(catalogueSizeText(*game, true)) : QString();
}

void InstallDialogModel::change()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (!game || !m_context.pickFolder)
        return;
    // Nobody waits: the answer lands in the target while the dialog is still open.
    (void)runChange(QPointer<InstallDialogModel>(this), &m_context, m_target, defaultFolderName(game->title));
}

QCoro::Task<void> InstallDialogModel::runChange(QPointer<InstallDialogModel> dialog, InterfaceContext* context,
                                                std::string start, std::string folderName)
{
    auto picking = context->pickFolder(std::move(start));
    const std::optional<std::string> picked = co_await picking;
    // Without an answer the earlier target stays; without a dialog there is nowhere to put the
    // result.
    if (!dialog || !picked)
        co_return;
    dialog->m_target = gameFolderInPick(*picked, folderName);
    emit dialog->changed();
}

void InstallDialogModel::install()
{
    const GameRecord* game = m_context.controller->findGame(m_gameId);
    if (!game)
        return;
    // The id, target and comparison are settled before the close request, since they come from the
    // dialog and the game record.
    const std::string gameId = m_gameId;
    const std::string target = m_target;
    const bool usualFolder = sameFolder(target, installFolderOf(*m_context.controller, *game));
    emit closeRequested();
    ControllerServices& services = m_context.controller->services;
    // A target left as `setGameId` filled it normally matches the usual folder and takes
    // `startJob`; a different pick goes to `installInto` with its path. If the service for the
    // chosen branch isn't set, no job starts.
    if (usualFolder) {
        if (services.startJob)
            services.startJob(gameId, std::nullopt, true, std::nullopt);
    } else if (services.installInto) {
        services.installInto(gameId, target);
    }
}

} // namespace cvn
