#pragma once
// The launcher's control of its one window, as a small set of operations (the same
// ones on every platform), and the listener that turns window events into the
// controller's activity flag.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include <QQuickWindow>

namespace cvn {

class LauncherController;

// Receives the window's events by name: "close", "focus", "blur", "minimize",
// "restore", "maximize", "unmaximize", "resize", "move", "enter-full-screen",
// "leave-full-screen".
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void onWindowEvent(std::string_view event) = 0;
};

class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0;
    virtual void setTitleBarHidden() = 0;   // frameless; the interface draws the window buttons
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setSize(QSize logicalSize) = 0;
    virtual void centreOnCursorScreen() = 0;
    virtual void setBackgroundColour(QColor colour) = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setResizable(bool resizable) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    virtual void show() = 0;                // as the active window
    virtual void focus() = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;               // asks to close (prevent-close turns it into an event)
    virtual void setPreventClose(bool on) = 0;
    virtual void destroy() = 0;             // closes for good; the launcher ends
    virtual void setListener(WindowEvents* listener) = 0;
};

// The window operations on the Qt Quick window that holds the interface.
class QuickWindowManager final : public QObject, public WindowManager {
    Q_OBJECT
public:
    explicit QuickWindowManager(QQuickWindow* window);
    ~QuickWindowManager() override;

    QCoro::Task<void> waitUntilReadyToShow() override;
    void setTitleBarHidden() override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;
    void setSize(QSize logicalSize) override;
    void centreOnCursorScreen() override;
    void setBackgroundColour(QColor colour) override;
    void setSkipTaskbar(bool skip) override;
    void setTitle(const QString& title) override;
    void setResizable(bool resizable) override;
    void setMaximizable(bool maximizable) override;
    void show() override;
    void focus() override;
    void minimize() override;
    void close() override;
    void setPreventClose(bool on) override;
    void destroy() override;
    void setListener(WindowEvents* listener) override;

    QQuickWindow* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emitEvent(std::string_view name);
    void onStateChanged(Qt::WindowState state);

    QPointer<QQuickWindow> m_window;
    WindowEvents* m_listener = nullptr;
    bool m_preventClose = false;
    Qt::WindowState m_lastState = Qt::WindowNoState;
};

// Window events for the controller: close ends the launcher, focus and restore make
// it active, minimise makes it inactive; losing focus without minimising does not.
class WindowEventListener final : public WindowEvents {
public:
    WindowEventListener(LauncherController& controller, WindowManager& window);
    void onWindowEvent(std::string_view event) override;

private:
    LauncherController& m_controller;
    WindowManager& m_window;
};

// The start-up sequence for the window: hidden title bar, out of full screen and
// maximised and minimised states, 1440 × 900 centred on the display under the cursor,
// #161618, in the taskbar, titled "Halvora Games". Then, without waiting, the
// finishing sequence: fixed size, not maximisable, shown active, focused, frame style.
QCoro::Task<void> prepareMainWindow(WindowManager& window);

// Brings the window forward (a second copy's wake word).
void showMainWindow(WindowManager& window);

} // namespace cvn
