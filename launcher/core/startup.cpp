/*
 * Starts the Qt application, loads the main QML scene and runs the event loop, whose result
 * becomes the return value.
 */
#include "core/startup.h"

#include "core/debug_log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace cvn {

int runLauncher(int argc, char** argv)
{
    installStartupDebugSink();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Cvn/Launcher/ui/qml/Main.qml")));
    // load() returns nothing; a scene that failed to load leaves no root object.
    if (engine.rootObjects().isEmpty())
        return 1;
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first()))
        window->show();
    return app.exec();
}

} // namespace cvn
