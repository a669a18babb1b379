/*
 * Puts the controller's settings on a screen and writes changes back. The getters read the
 * controller's settings on each call and keep no copy, so a change made elsewhere reaches the
 * screen through the forwarded changed signal. The setters, the toggles and the folder choice wrap
 * their edit in a function and pass it to apply(), the one place here that saves. apply() also
 * drives the "SAVED" mark with a one-shot timer.
 */
#include "ui/models/settings_model.h"

#include "app/folder_chooser.h"
#include "app/launcher_controller.h"
#include "core/debug_log.h"
#include "install/download_limit.h"
#include "ui/interface_context.h"
#include "ui/rules/settings_rows.h"
#include "ui/theme/theme_object.h"

#include <QPointer>

namespace cvn {

SettingsModel::SettingsModel(QObject* parent) : SettingsModel(interfaceContext(), parent) {}

SettingsModel::SettingsModel(InterfaceContext& context, QObject* parent) : QObject(parent), m_context(context)
{
    // Values changed elsewhere (another screen, the command line) show at once.
    connect(m_context.controller, &LauncherController::changed, this, &SettingsModel::changed);
}

QString SettingsModel::installDir() const
{
    return QString::fromStdString(m_context.controller->settings.installDir);
}

QString SettingsModel::downloadLimit() const
{
    const std::optional<double> limit = m_context.controller->settings.downloadLimit;
    return limit ? QString::fromStdString(downloadLimitValueText(limit)) : QString();
}

QString SettingsModel::language() const
{
    return QString::fromStdString(m_context.controller->settings.language);
}

QVariantList SettingsModel::languages() const
{
    QVariantList entries;
    for (const std::string& choice : languageChoices()) {
        const MenuEntryLook look = menuEntryLook(choice == m_context.controller->settings.language);
        entries.append(QVariantMap{{QStringLiteral("text"), QString::fromStdString(choice)},
                                   {QStringLiteral("colour"), toQColor(look.colour)},
                                   {QStringLiteral("bold"), look.bold}});
    }
    return entries;
}

bool SettingsModel::closeOnLaunch() const
{
    return m_context.controller->settings.closeOnLaunch;
}

bool SettingsModel::startWithSystem() const
{
    return m_context.controller->settings.startWithWindows;
}

QString SettingsModel::autostartLabel() const
{
    // The cvn:: prefix is needed: without it the name would find this member function rather than
    // the free one.
    return QString::fromStdString(cvn::autostartLabel());
}

QString SettingsModel::versionText() const
{
    return QString::fromStdString(launcherVersionText());
}

void SettingsModel::browse()
{
    // Nobody waits: the screen follows the controller's notification when the
    // choice lands, and the task checks that the screen still exists.
    (void)runBrowse();
}

QCoro::Task<void> SettingsModel::runBrowse()
{
    QPointer<SettingsModel> self(this);
    auto choosing = pickFolder(m_context.controller->settings.installDir);
    const std::optional<std::string> folder = co_await choosing;
    // The screen may have been destroyed while the folder choice was open, so self is tested
    // before apply() touches a member. An empty result ends here too, leaving the settings and the
    // mark alone.
    if (!self || !folder)
        co_return;
    const std::string chosen = *folder;
    apply([chosen](Settings& settings) { settings.installDir = chosen; });
}

void SettingsModel::chooseLanguage(const QString& language)
{
    const std::string chosen = language.toStdString();
    apply([chosen](Settings& settings) { settings.language = chosen; });
}

void SettingsModel::setDownloadLimit(const QString& text)
{
    const DownloadLimitReading reading = downloadLimitFromText(text.toStdString());
    if (!reading.error.empty())
        debugOutput("settings: " + reading.error);
    apply([limit = reading.limit](Settings& settings) { settings.downloadLimit = limit; });
}

void SettingsModel::toggleCloseOnLaunch()
{
    // The flip reads the value inside the function, from the settings being edited, so it does not
    // depend on what the screen last displayed.
    apply([](Settings& settings) { settings.closeOnLaunch = !settings.closeOnLaunch; });
}

bool SettingsModel::autoUpdate() const
{
    return m_context.controller->settings.autoUpdate;
}

void SettingsModel::toggleAutoUpdate()
{
    apply([](Settings& settings) { settings.autoUpdate = !settings.autoUpdate; });
}

void SettingsModel::toggleStartWithSystem()
{
    apply([](Settings& settings) { settings.startWithWindows = !settings.startWithWindows; });
}

void SettingsModel::apply(const std::function<void(Settings&)>& change)
{
    // Stops the timer of an earlier change, which would otherwise hide the new mark too early:
    // with changes at 0 ms and 1000 ms the mark stays until 2400 ms, not 1400 ms.
    m_savedTimer.cancel();
    if (!m_context.controller->updateSettings(change)) {
        // "SAVED" would be untrue: the change holds only until the launcher closes.
        setSavedShown(false);
        m_context.controller->toastError(kNotSavedTitle, kNotSavedMessage);
        return;
    }
    m_savedTimer = clock().singleShot(kSavedMarkTime, [this] { setSavedShown(false); });
    setSavedShown(true);
}

void SettingsModel::setSavedShown(bool shown)
{
    // A further change while the mark is up emits no signal; it only moves the end of the mark.
    if (m_savedShown == shown)
        return;
    m_savedShown = shown;
    emit savedShownChanged();
}

} // namespace cvn
