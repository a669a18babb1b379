/*
 * Connects Qt's native messages and the launcher window to the platform layer. One filter object
 * is shared by both entry points: it is registered first, and learns the launcher window's handle
 * once that window is made.
 */
#include "host/windows/host_window_events.h"

#include "platform/windows/host_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

namespace cvn::host {
namespace {

class HostWindowFilter : public QAbstractNativeEventFilter {
public:
    // Null until prepareHostWindow sets it; until then no message goes to handleHostMessage.
    HWND window = nullptr;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The cast below holds for this event type alone, as its message is a MSG.
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG& msg = *static_cast<const MSG*>(message);
        // Arrives while a window is still being created, before its handle could be stored, so it
        // is handled for whichever window it names.
        if (msg.message == WM_NCCREATE)
            platform::enableNonClientDpiScaling(msg.hwnd);
        // The font event is posted, not sent, so Qt handles it after this message; the event queue
        // owns it.
        if (window && msg.hwnd == window
            && platform::handleHostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam)
                   == platform::HostMessageFollowUp::reloadFonts)
            QCoreApplication::postEvent(qGuiApp, new QEvent(QEvent::ApplicationFontChange));
        return false; // Qt goes on with every message
    }
};

HostWindowFilter* filter()
{
    static HostWindowFilter instance;
    return &instance;
}

} // namespace

void installHostWindowEvents()
{
    qGuiApp->installNativeEventFilter(filter());
}

void prepareHostWindow(QQuickWindow& window)
{
    window.setTitle(QString::fromWCharArray(platform::kHostWindowTitle));
    const auto handle = reinterpret_cast<HWND>(window.winId()); // makes the native window, still hidden
    // Stored before the move below, so that messages the move causes already reach the platform
    // layer.
    filter()->window = handle;
    const platform::WindowRect rect = platform::initialWindowRect();
    ::SetWindowPos(handle, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
    platform::applyTitleBarTheme(handle);
}

} // namespace cvn::host
