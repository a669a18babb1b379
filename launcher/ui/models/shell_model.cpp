/*
 * Supplies the frame around the screens with values derived from the controller and the router,
 * and passes its button presses on. Just the current game's id is stored; rebuild() works it out
 * again when either source reports a change and then emits changed, upon which bound properties
 * are read afresh through their getters. The colour and image helpers turn the results of plain
 * rule functions into Qt types. The window actions and the ban dialog go through callbacks in the
 * context that may be unset.
 */
#include "ui/models/shell_model.h"

#include "app/launcher_controller.h"
#include "core/build_settings.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"
#include "ui/rules/asset_path.h"
#include "ui/rules/control_colours.h"
#include "ui/rules/count_format.h"
#include "ui/rules/download_caption.h"
#include "ui/rules/game_initials.h"
#include "ui/rules/route_rules.h"
#include "ui/theme/theme_object.h"
#include "ui/web_opener.h"

#include <QFile>

#include <algorithm>

namespace cvn {

QUrl builtInImage(const QString& assetPath)
{
    // One string serves both uses: QFile looks up the resource path, and "qrc" in front turns it
    // into an address, so ":/a.png" becomes "qrc:/a.png". An empty path or a resource that does
    // not exist gives an empty QUrl.
    const std::string resource = assetResourcePath(assetPath.toStdString());
    if (resource.empty() || !QFile::exists(QString::fromStdString(resource)))
        return {};
    return QUrl(QStringLiteral("qrc") + QString::fromStdString(resource));
}

ShellModel::ShellModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    connect(m_context.controller, &LauncherController::changed, this, &ShellModel::rebuild);
    connect(m_context.router, &Router::locationChanged, this, &ShellModel::rebuild);
    // The signals report later changes only, so the first state has to be worked out here.
    rebuild();
}

void ShellModel::rebuild()
{
    // An id in the location counts only if the controller knows the game; otherwise the stored id
    // is empty and hasCurrentGame() is false. The signal below is emitted even when the id stays
    // the same, because the other getters read data that may have changed.
    const std::string id = gameIdOfLocation(m_context.router->location().toStdString());
    m_currentGameId = !id.empty() && m_context.controller->findGame(id) ? QString::fromStdString(id) : QString();
    emit changed();
}

QString ShellModel::displayName() const
{
    return QString::fromStdString(m_context.controller->user.displayName);
}

bool ShellModel::gamesSelected() const
{
    return m_context.router->location() == QLatin1String(kLibraryLocation);
}

bool ShellModel::settingsSelected() const
{
    // A prefix test, so locations below "/settings" select the entry too, whereas the games entry
    // needs an exact match.
    return m_context.router->location().startsWith(QLatin1String("/settings"));
}

bool ShellModel::gamesBadge() const
{
    const auto& games = m_context.controller->games;
    return downloadShown()
        || std::any_of(games.begin(), games.end(), [](const GameRecord& g) { return g.status == GameStatus::update; });
}

QString ShellModel::currentGameTitle() const
{
    // Looked up by id on each read instead of holding a pointer to the record; no match gives an
    // empty title.
    const GameRecord* game = m_context.controller->findGame(m_currentGameId.toStdString());
    return game ? QString::fromStdString(game->title) : QString();
}

QUrl ShellModel::currentGameIcon() const
{
    const GameRecord* game = m_context.controller->findGame(m_currentGameId.toStdString());
    return game && game->icon ? builtInImage(QStringLiteral("assets/") + QString::fromStdString(*game->icon)) : QUrl();
}

QString ShellModel::currentGameInitials() const
{
    const GameRecord* game = m_context.controller->findGame(m_currentGameId.toStdString());
    return game ? QString::fromStdString(gameInitials(game->title)) : QString();
}

bool ShellModel::downloadShown() const
{
    return m_context.controller->currentJob.has_value();
}

QString ShellModel::downloadCaption() const
{
    // activeJobView may yield nothing; the caption and the value are then empty and the fraction
    // is 0.
    const auto job = activeJobView(m_context.controller->currentJob);
    return job ? QString::fromStdString(cvn::downloadCaption(*job)) : QString();
}

QString ShellModel::downloadValue() const
{
    const auto job = activeJobView(m_context.controller->currentJob);
    return job ? QString::fromStdString(progressPercentText(job->progress)) : QString();
}

double ShellModel::downloadFraction() const
{
    const auto job = activeJobView(m_context.controller->currentJob);
    return job ? progressFraction(job->progress) : 0.0;
}

bool ShellModel::hasUnread() const
{
    const auto& list = m_context.controller->notifications;
    return std::any_of(list.begin(), list.end(), [](const Notification& n) { return !n.read; });
}

QString ShellModel::version() const
{
    return QString::fromStdString(launcherVersion());
}

QString ShellModel::onlineCountText(const QString& gameId) const
{
    const auto& counts = m_context.controller->playerCounts;
    // A game without an entry counts as 0 players online.
    const auto found = counts.find(gameId.toStdString());
    return QString::fromStdString(groupedCount(found == counts.end() ? 0 : found->second));
}

QUrl ShellModel::image(const QString& assetPath) const
{
    return builtInImage(assetPath);
}

QVariantMap ShellModel::pillColours(int variant, bool hovered, bool enabled) const
{
    // Clamped before the cast so that a number from QML cannot leave the range 0 to 3: -1 becomes
    // 0 and 7 becomes 3.
    const PillColours colours = cvn::pillColours(PillVariant(std::clamp(variant, 0, 3)), hovered, enabled);
    return {{QStringLiteral("face"), toQColor(colours.face)},
            {QStringLiteral("border"), toQColor(colours.border)},
            {QStringLiteral("label"), toQColor(colours.label)}};
}

QVariantMap ShellModel::navColours(bool selected, bool hovered, bool framed) const
{
    const NavColours colours = navButtonColours(selected, hovered, framed);
    return {{QStringLiteral("face"), toQColor(colours.face)}, {QStringLiteral("icon"), toQColor(colours.icon)}};
}

void ShellModel::openDownloadingGame()
{
    const auto job = activeJobView(m_context.controller->currentJob);
    if (job)
        m_context.router->navigate(QStringLiteral("/game/") + QString::fromStdString(job->gameId));
}

QVariantMap ShellModel::switchColours(bool on) const
{
    const SwitchColours colours = cvn::switchColours(on);
    return {{QStringLiteral("track"), toQColor(colours.track)},
            {QStringLiteral("border"), toQColor(colours.border)},
            {QStringLiteral("knob"), toQColor(colours.knob)}};
}

void ShellModel::showGameBan(const QString& gameId)
{
    if (m_context.showGameBan)
        m_context.showGameBan(gameId.toStdString());
}

void ShellModel::signOut()
{
    m_context.controller->signOut();
    m_context.router->navigate(QLatin1String(kSignInLocation));
}

void ShellModel::minimizeWindow()
{
    if (m_context.minimizeWindow)
        m_context.minimizeWindow();
}

void ShellModel::closeWindow()
{
    if (m_context.closeWindow)
        m_context.closeWindow();
}

// The cvn:: prefix picks the free function; a bare name would find the member openInBrowser, which
// takes a QString.
void ShellModel::openCommunity() { cvn::openInBrowser(buildSettings().communityUrl); }
void ShellModel::openWebsite() { cvn::openInBrowser(buildSettings().websiteUrl); }
void ShellModel::openRegistration() { cvn::openInBrowser(buildSettings().registrationUrl); }
void ShellModel::openInBrowser(const QString& address) { cvn::openInBrowser(address.toStdString()); }

} // namespace cvn
