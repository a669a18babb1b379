/*
 * Holds the alert on screen and the ones it covers, and offers the open one to the interface as
 * plain Qt values. Alerts arrive through hooks on the controller and the context, are turned into
 * an AlertContent and all pass through present(), which decides whether to stack, replace or
 * ignore. Buttons come back through press(), and close() brings back the most recently covered
 * alert. The getters return empty values while nothing is open.
 */
#include "ui/models/alert_model.h"

#include "app/launcher_controller.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"

#include <QVariantMap>

#include <algorithm>

namespace cvn {

AlertModel::AlertModel(QObject* parent) : AlertModel(interfaceContext(), parent) {}

AlertModel::AlertModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // These callbacks capture this, so the destructor has to clear them. The context and its
    // controller must therefore outlive the model.
    ControllerHooks& hooks = m_context.controller->hooks;
    hooks.showAccountBan = [this](const BanState& ban) { showAccountSuspended(ban.reason, ban.until); };
    hooks.showDownloadFailed = [this](const std::string&, const std::optional<std::string>& details) {
        showDownloadFailed(details);
    };
    m_context.showGameBan = [this](const std::string& gameId) { showGameBan(QString::fromStdString(gameId)); };
}

AlertModel::~AlertModel()
{
    m_context.controller->hooks.showAccountBan = nullptr;
    m_context.controller->hooks.showDownloadFailed = nullptr;
    m_context.showGameBan = nullptr;
}

void AlertModel::showAccountSuspended(const std::optional<std::string>& reason, const std::optional<std::string>& until)
{
    present(accountSuspendedAlert(reason, until));
}

void AlertModel::showDownloadFailed(const std::optional<std::string>& details)
{
    present(downloadFailedAlert(defaultSettings().installDir, details));
}

void AlertModel::showGameBan(const QString& gameId)
{
    const std::string id = gameId.toStdString();
    const GameRecord* game = m_context.controller->findGame(id);
    const auto ban = m_context.controller->gameBans.find(id);
    // A game without a ban entry still gets the dialog, built from a default BanState; one missing
    // from the catalogue is named by its id.
    const BanState state = ban == m_context.controller->gameBans.end() ? BanState{} : ban->second;
    present(gameBannedAlert(game ? game->title : id, state.reason, state.until));
}

// Only the open alert's title is compared, not those of the covered ones. Alerts titled A, B and A
// again leave A open over B over the first A, and each close uncovers the next. A second A
// straight after the first just replaces it.
void AlertModel::present(AlertContent alert)
{
    if (m_alert && m_alert->hasAppealLine) // the suspension stays until the player signs out
        return;
    if (alert.hasAppealLine)
        m_covered.clear(); // nothing under a suspension matters any more
    else if (m_alert && m_alert->title != alert.title)
        m_covered.push_back(std::move(*m_alert));
    m_alert = std::move(alert);
    m_appealLine.clear();
    emit changed();
}

void AlertModel::close()
{
    // Closes whatever is open, a suspension too; the rule that a suspension stays is kept by
    // present() and by the buttons and barrier setting of its dialog.
    m_alert.reset();
    if (!m_covered.empty()) {
        m_alert = std::move(m_covered.back());
        m_covered.pop_back();
    }
    // The appeal text belongs to the dialog just left, so an uncovered one starts without it.
    m_appealLine.clear();
    emit changed();
}

void AlertModel::press(const QString& action)
{
    // Only the open dialog's own buttons act.
    if (!m_alert || std::none_of(m_alert->buttons.begin(), m_alert->buttons.end(),
                                 [&](const AlertButton& b) { return action.toStdString() == b.action; }))
        return;
    if (action == QLatin1String("close")) {
        close();
    } else if (action == QLatin1String("retry")) {
        // Closing comes first: if the retry raised a new alert at once, a later close would take
        // that one away.
        close();
        if (m_context.retryDownload)
            m_context.retryDownload();
    } else if (action == QLatin1String("appeal")) {
        // Adds the appeal text to the dialog, which stays open.
        m_appealLine = QString::fromUtf8(kAppealText);
        emit changed();
    } else if (action == QLatin1String("signOut")) {
        // Closing first also lifts the block in present(), which ignores new alerts while a
        // suspension is open.
        close();
        m_context.controller->signOut();
        m_context.router->navigate(QStringLiteral("/sign-in"));
    } else if (action == QLatin1String("backToLibrary")) {
        close();
        m_context.router->navigate(QStringLiteral("/library"));
    }
}

void AlertModel::dismiss()
{
    // False as well when nothing is open, so a stray click does nothing.
    if (barrierCloses())
        close();
}

QString AlertModel::icon() const { return m_alert ? QString::fromStdString(m_alert->icon) : QString(); }
QString AlertModel::title() const { return m_alert ? QString::fromStdString(m_alert->title) : QString(); }
QString AlertModel::text() const { return m_alert ? QString::fromStdString(m_alert->text) : QString(); }

QVariantList AlertModel::rows() const
{
    QVariantList out;
    if (m_alert)
        for (const auto& [label, value] : m_alert->rows)
            out.append(QVariantMap{{QStringLiteral("label"), QString::fromStdString(label)},
                                   {QStringLiteral("value"), QString::fromStdString(value)}});
    return out;
}

QStringList AlertModel::causes() const
{
    QStringList out;
    if (m_alert)
        for (const std::string& cause : m_alert->causes)
            out.append(QStringLiteral("•  ") + QString::fromStdString(cause));
    return out;
}

QString AlertModel::detailsText() const
{
    return m_alert && m_alert->details ? QStringLiteral("Details: ") + QString::fromStdString(*m_alert->details) : QString();
}

QVariantList AlertModel::buttons() const
{
    QVariantList out;
    if (m_alert)
        for (const AlertButton& button : m_alert->buttons)
            out.append(QVariantMap{{QStringLiteral("label"), QString::fromStdString(button.label)},
                                   {QStringLiteral("action"), QString::fromStdString(button.action)},
                                   {QStringLiteral("primary"), button.primary},
                                   {QStringLiteral("icon"), QString::fromStdString(button.icon)}});
    return out;
}

} // namespace cvn
