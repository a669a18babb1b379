/*
 * Drives the launcher's Qt Quick window and turns its Qt signals and close requests into named
 * events for one listener. Start-up runs through prepareMainWindow, which waits one event-loop
 * turn, styles, sizes and places the window, then queues finishWindow to pin the size and show it.
 * State changes, activation and held-back closes all reach the listener through emitEvent. From
 * there WindowEventListener either updates the controller's activity flag or destroys the window,
 * which also quits the application.
 */
#include "app/window_manager.h"

#include "app/launcher_controller.h"
#include "platform/window_frame.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <coroutine>

namespace cvn {

namespace {
const QSize kWindowSize(1440, 900);
const QColor kWindowBackground(22, 22, 24);
const QString kWindowTitle = QStringLiteral("Halvora Games");
} // namespace

QuickWindowManager::QuickWindowManager(QQuickWindow* window) : m_window(window)
{
    // The filter sees the window's Close event before the window handles it, which is what lets
    // eventFilter hold a close back.
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::windowStateChanged, this, &QuickWindowManager::onStateChanged);
    connect(m_window, &QWindow::activeChanged, this, [this] { emitEvent(m_window->isActive() ? "focus" : "blur"); });
}

QuickWindowManager::~QuickWindowManager()
{
    // m_window is a QPointer, so it reads null if the window was deleted before this manager.
    if (m_window)
        m_window->removeEventFilter(this);
}

QCoro::Task<void> QuickWindowManager::waitUntilReadyToShow()
{
    // The window exists once the engine has created it; give the event loop one turn
    // so that the platform window is set up before it is styled. (A queued call rather
    // than awaiting a zero timer's timeout signal: that signal's private tag argument
    // reaches the coroutine glue as a null reference.)
    struct NextTurn {
        // The queued call is bound to this object: it runs on the object's thread, and Qt drops it
        // if the object is destroyed first.
        QObject* context;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const
        {
            QMetaObject::invokeMethod(context, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        }
        void await_resume() const noexcept {}
    };
    co_await NextTurn{this};
}

void QuickWindowManager::setTitleBarHidden()
{
    m_window->setFlags(m_window->flags() | Qt::FramelessWindowHint);
}

// windowStates() is a set of flags, so a window can be minimised and maximised at once; each query
// tests its own bit.
bool QuickWindowManager::isFullScreen() const { return m_window->windowStates() & Qt::WindowFullScreen; }

void QuickWindowManager::setFullScreen(bool on)
{
    // Leaving full screen clears just that bit, so a maximised window stays maximised.
    on ? m_window->showFullScreen() : m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowFullScreen);
}

bool QuickWindowManager::isMaximized() const { return m_window->windowStates() & Qt::WindowMaximized; }

void QuickWindowManager::unmaximize() { m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized); }

bool QuickWindowManager::isMinimized() const { return m_window->windowStates() & Qt::WindowMinimized; }

void QuickWindowManager::restore() { m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized); }

void QuickWindowManager::setSize(QSize logicalSize)
{
    // Qt sizes are logical pixels; the display's pixel ratio is applied by the platform.
    m_window->resize(logicalSize);
}

void QuickWindowManager::centreOnCursorScreen()
{
    // screenAt gives null when the cursor lies on no screen; the primary screen then stands in,
    // and with no screen at all the position is left alone.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the window's current size, so setSize has to come first. A 1440 × 900 window on an
    // available area of 1920 × 1040 at (0, 0) lands at (240, 70).
    QRect frame(QPoint(), m_window->size());
    frame.moveCenter(area.center());
    m_window->setScreen(screen);
    m_window->setPosition(frame.topLeft());
}

void QuickWindowManager::setBackgroundColour(QColor colour) { m_window->setColor(colour); }

void QuickWindowManager::setSkipTaskbar(bool skip)
{
    // A tool window stays out of the taskbar; the launcher's window is a normal one.
    auto flags = m_window->flags() & ~Qt::WindowType_Mask;
    // The window type is a value within the mask, and Qt::Tool already contains the Qt::Window
    // bit, so adding Window without clearing the old type would leave a tool window. Hints such as
    // frameless lie outside the mask and survive.
    m_window->setFlags(flags | (skip ? Qt::Tool : Qt::Window));
}

void QuickWindowManager::setTitle(const QString& title) { m_window->setTitle(title); }

void QuickWindowManager::setResizable(bool resizable)
{
    if (resizable) {
        m_window->setMinimumSize(QSize(0, 0));
        m_window->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1) /* Qt's largest window size */);
    } else {
        // Equal minimum and maximum pin the window at the size it has now, so the wanted size must
        // be set before this call.
        m_window->setMinimumSize(m_window->size());
        m_window->setMaximumSize(m_window->size());
    }
}

void QuickWindowManager::setMaximizable(bool maximizable)
{
    m_window->setFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

void QuickWindowManager::show()
{
    if (isMinimized())
        restore();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void QuickWindowManager::focus() { m_window->requestActivate(); }

void QuickWindowManager::minimize() { m_window->showMinimized(); }

void QuickWindowManager::close() { m_window->close(); }

void QuickWindowManager::setPreventClose(bool on) { m_preventClose = on; }

void QuickWindowManager::destroy()
{
    // Cleared before close(), since eventFilter would otherwise swallow this Close event and
    // report it as another "close".
    m_preventClose = false;
    m_window->close();
    m_window->destroy();
    QCoreApplication::quit();
}

// The listener is not owned: it must outlive its registration, or be replaced with null, which
// silences events.
void QuickWindowManager::setListener(WindowEvents* listener) { m_listener = listener; }

bool QuickWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        // Ignoring the event tells Qt the close was refused, and returning true keeps it from the
        // window. The listener hears "close" only on this path, so with prevent-close off the
        // window closes without that event.
        event->ignore();
        emitEvent("close");
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuickWindowManager::onStateChanged(Qt::WindowState state)
{
    const Qt::WindowState previous = m_lastState;
    if (state == previous)
        return; // the platform may confirm a state the window already reported
    // Stored before any event goes out, so a state change made by the listener is compared with
    // the new state.
    m_lastState = state;
    if (state == Qt::WindowMinimized)
        emitEvent("minimize");
    else if (previous == Qt::WindowMinimized)
        emitEvent("restore");
    // Entering and leaving are judged separately, so one change can send two events: maximised to
    // minimised gives "minimize" then "unmaximize", and the way back gives "restore" then
    // "maximize".
    if (state == Qt::WindowMaximized)
        emitEvent("maximize");
    else if (previous == Qt::WindowMaximized)
        emitEvent("unmaximize");
    if (state == Qt::WindowFullScreen)
        emitEvent("enter-full-screen");
    else if (previous == Qt::WindowFullScreen)
        emitEvent("leave-full-screen");
}

void QuickWindowManager::emitEvent(std::string_view name)
{
    if (m_listener)
        m_listener->onWindowEvent(name);
}

WindowEventListener::WindowEventListener(LauncherController& controller, WindowManager& window)
    : m_controller(controller), m_window(window)
{
}

void WindowEventListener::onWindowEvent(std::string_view event)
{
    if (event == "close") {
        m_window.setPreventClose(false);
        m_window.destroy();
    } else if (event == "focus" || event == "restore") {
        m_controller.setWindowActive(true);
    } else if (event == "minimize") {
        m_controller.setWindowActive(false);
    }
}

namespace {

void finishWindow(WindowManager& window)
{
    // Must follow the setSize in prepareMainWindow, because it freezes whatever size the window
    // has.
    window.setResizable(false);
    window.setMaximizable(false);
    window.show();
    window.focus();
    platform::applyWindowFrameStyle();
}

} // namespace

// The task completes before finishWindow has run, so its end does not mean the window is visible.
// Both the coroutine and the queued call hold the window by reference, so it must outlive them.
QCoro::Task<void> prepareMainWindow(WindowManager& window)
{
    co_await window.waitUntilReadyToShow();
    window.setTitleBarHidden();
    if (window.isFullScreen())
        window.setFullScreen(false);
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();
    window.setSize(kWindowSize);
    window.centreOnCursorScreen();
    window.setBackgroundColour(kWindowBackground);
    window.setSkipTaskbar(false);
    window.setTitle(kWindowTitle);
    // The finishing sequence runs on the next turn of the event loop, alongside the
    // rest of start-up.
    QTimer::singleShot(0, [&window] { finishWindow(window); });
}

void showMainWindow(WindowManager& window)
{
    if (window.isMinimized())
        window.restore();
    window.show();
    window.focus();
}

} // namespace cvn
