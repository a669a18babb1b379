/*
 * Brings up the launcher against a test service and drives it by item name. The constructor sets
 * the environment, then builds core, updater and QML engine, and takes its window from the
 * engine's first root object. Lookups go through item(), which searches the visible tree afresh on
 * each call, so the waits simply repeat it while pumping events. Nothing moves in the interface
 * unless a method here pumps.
 */
#include "launcher_window.h"

#include "app/session_manager.h"
#include "selfupdate/self_updater.h"
#include "support/event_loop.h"
#include "ui/interface.h"

#include <QElapsedTimer>
#include <QTest>

namespace cvn::test {
namespace {

// Depth-first, a parent before its children, so the first match wins when names repeat. A hidden
// item cuts off its whole subtree; one with opacity 0 still counts as visible.
QQuickItem* findVisible(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findVisible(child, name))
            return found;
    return nullptr;
}

void setEnv(const char* name, const std::string& value)
{
    qputenv(name, QByteArray::fromStdString(value));
}

} // namespace

LauncherWindow::LauncherWindow(const ServiceProcess& service, const std::filesystem::path& dataRoot)
{
    static bool built = false;
    if (built)
        throw std::runtime_error("one launcher per process: run one test case at a time (CTest does)");
    // Set before the work that can throw, so a failed construction also uses up the process's one
    // window.
    built = true;
    // Starts empty, so only the variables the service adds are copied into this process.
    QProcessEnvironment env;
    service.addTo(env);
    for (const QString& key : env.keys())
        qputenv(key.toUtf8().constData(), env.value(key).toUtf8());
    setEnv("CVN_PROBE_HOST", "localhost");
    setEnv("CVN_VAULT_DIR", (dataRoot / "vault").string());
    setEnv("XDG_DATA_HOME", (dataRoot / "data").string());
    setEnv("XDG_CONFIG_HOME", (dataRoot / "config").string());

    m_core = std::make_unique<LauncherCore>();
    m_core->session().startStoredTokenRead();
    m_updater = std::make_unique<SelfUpdater>(m_core->api(), SelfUpdaterConfig::fromBuildSettings(m_core->dataFolder()));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    InterfaceContext context;
    context.controller = &m_core->controller();
    context.session = &m_core->session();
    context.play = &m_core->play();
    context.updater = m_updater.get();
    // Reads m_window when called, not now: the window does not exist until the QML is loaded.
    context.closeWindow = [this] { m_window->close(); };
    registerInterface(*m_engine, std::move(context));
    m_engine->load(QUrl(QStringLiteral("qrc:/Cvn/Launcher/ui/qml/Main.qml")));
    // Null when loading failed or the root is not a window; both end in the throw below.
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().value(0));
    if (!m_window)
        throw std::runtime_error("the launcher window was not created");
    m_window->resize(1280, 800);
    m_window->show();
    m_window->setProperty("started", true);
    settle();
}

LauncherWindow::~LauncherWindow()
{
    // The engine goes first, taking the window with it, because the interface was given raw
    // pointers into the core and the updater. The updater uses the core's api(), so the core goes
    // last.
    m_engine.reset();
    m_updater.reset();
    m_core.reset();
}

QQuickItem* LauncherWindow::item(const QString& name) const
{
    return findVisible(m_window->contentItem(), name);
}

bool LauncherWindow::waitForItem(const QString& name, std::chrono::milliseconds timeout)
{
    return pumpUntil([&] { return item(name) != nullptr; }, timeout);
}

bool LauncherWindow::waitForItemGone(const QString& name, std::chrono::milliseconds timeout)
{
    return pumpUntil([&] { return item(name) == nullptr; }, timeout);
}

bool LauncherWindow::click(const QString& name, std::optional<QPointF> at)
{
    // Rows and columns place their items when a frame is prepared: let one come.
    settle(std::chrono::milliseconds(120));
    QQuickItem* target = item(name);
    if (!target)
        return false;
    // A point passed in is in the item's own coordinates. A 200 × 40 item at scene (100, 300) is
    // clicked at (200, 320) by default.
    const QPointF point = target->mapToScene(at.value_or(QPointF(target->width() / 2, target->height() / 2)));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    pumpEvents();
    return true;
}

QString LauncherWindow::text(const QString& name) const
{
    QQuickItem* target = item(name);
    // A missing item and an empty text both give an empty string.
    return target ? target->property("text").toString() : QString();
}

void LauncherWindow::setText(const QString& name, const QString& text)
{
    // Writes the property directly, without key events or focus; a missing item is silently
    // skipped.
    if (QQuickItem* target = item(name))
        target->setProperty("text", text);
    pumpEvents();
}

bool LauncherWindow::waitForStartupArea(const char* modelProperty)
{
    const bool shown = pumpUntil([&] {
        QQuickItem* overlay = item(QStringLiteral("startupOverlay"));
        auto* model = overlay ? overlay->property("model").value<QObject*>() : nullptr;
        // A misspelt property reads as false, so the wait runs to its time limit.
        return model && model->property(modelProperty).toBool();
    });
    settle(std::chrono::milliseconds(600));
    return shown;
}

void LauncherWindow::settle(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    // The limit is a second beyond the duration, so the timer ends the wait: 400 ms gets a limit
    // of 1400 ms.
    pumpUntil([&] { return timer.elapsed() >= duration.count(); }, duration + std::chrono::seconds(1));
}

QImage LauncherWindow::grab()
{
    return m_window->grabWindow();
}

QStringList unreachableInstallerOffer(const ServiceProcess& service, bool mandatory)
{
    // The checksum only has the right form: 64 hex digits, 256 bits.
    QStringList verb{"offer-launcher", "--version", "99.0.0", "--notes", "Faster downloads.", "--installer-url",
                     QString::fromStdString(service.downloadBase() + "/launcher/setup-99.0.0.exe"), "--sha256",
                     QString(64, QLatin1Char('a')), "--size", "1048576"};
    if (mandatory)
        verb << "--mandatory";
    return verb;
}

} // namespace cvn::test
