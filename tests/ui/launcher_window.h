#pragma once
// The real interface in this process, offscreen: the launcher's core and its
// self-updater pointed at a running service, the QML engine with the interface
// registered, and the window at 1280 × 800 (the canvas at scale 1). As in the
// launcher, the start-up screen opens first and runs the boot load. Items are found by objectName; clicks are real
// mouse events at the item's centre. Build one per process: the build settings and
// the QML registrations are process-wide.

#include "app/launcher_core.h"
#include "support/service_process.h"

#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <optional>
#include <string>

namespace cvn {
class SelfUpdater;
}

namespace cvn::test {


class LauncherWindow {
public:
    // Points the CVN_* variables and the data folders at service and dataRoot, then
    // brings up the core and the window.
    LauncherWindow(const ServiceProcess& service, const std::filesystem::path& dataRoot);
    ~LauncherWindow();

    LauncherCore& core() { return *m_core; }
    LauncherController& controller() { return m_core->controller(); }
    QQuickWindow& window() { return *m_window; }

    // The visible item with that objectName, or null.
    QQuickItem* item(const QString& name) const;
    // Pumps events until the item is visible (real time; for the service's answers).
    bool waitForItem(const QString& name, std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits until no visible item has this name (a closing dialog's animation has run).
    bool waitForItemGone(const QString& name, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // A left click on the named item, at its centre or at a point of its own; false
    // when it is not visible.
    bool click(const QString& name, std::optional<QPointF> at = std::nullopt);
    // The text property of the named item (a Label, a field's alias).
    QString text(const QString& name) const;
    void setText(const QString& name, const QString& text);
    // Waits until the start-up screen's model sets the flag (statusVisible,
    // connectionProblem, updatePanelShown), then for the area that opens with it to
    // finish growing (450 ms), so that a click lands on its buttons.
    bool waitForStartupArea(const char* modelProperty);
    // Lets bindings, animations (up to settle) and queued work finish.
    void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(400));
    QImage grab();

private:
    std::unique_ptr<LauncherCore> m_core;
    std::unique_ptr<SelfUpdater> m_updater;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

// The `cvn-service admin` verb that offers launcher version 99.0.0 with notes and an
// installer on the service's download address (which has no such file, so a download
// fails with the server's 404).
QStringList unreachableInstallerOffer(const ServiceProcess& service, bool mandatory);

} // namespace cvn::test
