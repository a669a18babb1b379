/*
 * Exercises the main window at two levels. QuickWindowManager is driven with a real QQuickWindow,
 * so its effects and events arrive through the Qt event loop and the tests must pump it before
 * they look. The listener and showMainWindow are driven with a recording window instead, where the
 * order of calls is what counts.
 */
#include "app/launcher_controller.h"
#include "app/window_manager.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QQuickWindow>
#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

// Stores a copy of each event name, since a string_view need not outlive the call.
struct RecordingEvents final : WindowEvents {
    std::vector<std::string> events;
    void onWindowEvent(std::string_view event) override { events.emplace_back(event); }
};

TEST(QuickWindowManager, PreparesTheFixedDarkTitledWindowAndShowsIt)
{
    QQuickWindow window;
    // Starts at a size other than the expected one, so the check below proves that the preparation
    // set it.
    window.resize(300, 200);
    QuickWindowManager manager(&window);
    test::await(prepareMainWindow(manager));
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.title(), "Halvora Games");
    EXPECT_EQ(window.color(), QColor(22, 22, 24));
    EXPECT_TRUE(window.flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.flags() & Qt::WindowType_Mask, Qt::Window) << "a normal window, shown in the taskbar";
    // The window may become visible only after some turns of the event loop, hence the wait. The
    // size limits are read after it.
    ASSERT_TRUE(test::pumpUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.minimumSize(), QSize(1440, 900)) << "not resizable";
    EXPECT_EQ(window.maximumSize(), QSize(1440, 900));
}

TEST(QuickWindowManager, PreventCloseTurnsCloseIntoAnEvent)
{
    QQuickWindow window;
    QuickWindowManager manager(&window);
    RecordingEvents events;
    manager.setListener(&events);
    window.show();
    // While closing is prevented, a close request leaves the window visible and reaches the
    // listener as "close". Once the prevention is lifted, the same request hides the window.
    manager.setPreventClose(true);
    manager.close();
    test::pumpEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(std::find(events.events.begin(), events.events.end(), "close"), events.events.end());
    manager.setPreventClose(false);
    window.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(QuickWindowManager, MinimiseAndRestoreAreReportedByName)
{
    QQuickWindow window;
    QuickWindowManager manager(&window);
    RecordingEvents events;
    manager.setListener(&events);
    window.show();
    manager.minimize();
    test::pumpEvents();
    manager.restore();
    test::pumpEvents();
    // Other events may arrive in between, so only the two names under test are kept, in their
    // order.
    std::vector<std::string> states;
    for (const auto& e : events.events)
        if (e == "minimize" || e == "restore")
            states.push_back(e);
    EXPECT_EQ(states, (std::vector<std::string>{"minimize", "restore"}));
}

// A window that only records what it is asked to do.
struct RecordingWindow final : WindowManager {
    // Only the calls whose order the tests compare are recorded; the remaining overrides do
    // nothing.
    std::vector<std::string> calls;
    bool minimized = false;
    // Finishes at once, so code that awaits it is not held up.
    QCoro::Task<void> waitUntilReadyToShow() override { co_return; }
    void setTitleBarHidden() override {}
    bool isFullScreen() const override { return false; }
    void setFullScreen(bool) override {}
    bool isMaximized() const override { return false; }
    void unmaximize() override {}
    bool isMinimized() const override { return minimized; }
    void restore() override { calls.push_back("restore"); minimized = false; }
    void setSize(QSize) override {}
    void centreOnCursorScreen() override {}
    void setBackgroundColour(QColor) override {}
    void setSkipTaskbar(bool) override {}
    void setTitle(const QString&) override {}
    void setResizable(bool) override {}
    void setMaximizable(bool) override {}
    void show() override { calls.push_back("show"); }
    void focus() override { calls.push_back("focus"); }
    void minimize() override { calls.push_back("minimize"); }
    void close() override {}
    void setPreventClose(bool on) override { calls.push_back(on ? "prevent-close on" : "prevent-close off"); }
    void destroy() override { calls.push_back("destroy"); }
    void setListener(WindowEvents*) override {}
};

TEST(WindowEventListener, MapsEventsToActivityAndCloseToTheEnd)
{
    test::TempDir dir;
    LauncherController controller({}, InstallStore{}, dir.path());
    RecordingWindow window;
    WindowEventListener listener(controller, window);
    struct Step {
        const char* event;
        bool activeAfter;
    };
    // The steps build on each other, because the activity state carries over. Blur appears once
    // after minimize and once after restore: it leaves false as false and true as true, so losing
    // the focus alone does not make the window inactive. Focus brings the activity back just as
    // restore does.
    const Step steps[] = {{"minimize", false}, {"blur", false}, {"restore", true}, {"blur", true},
                          {"move", true},      {"minimize", false}, {"focus", true}, {"maximize", true}};
    for (const Step& step : steps) {
        listener.onWindowEvent(step.event);
        EXPECT_EQ(controller.windowActive, step.activeAfter) << step.event;
    }
    // None of the activity events may lead to a call on the window.
    EXPECT_TRUE(window.calls.empty());
    listener.onWindowEvent("close");
    // The prevention has to be lifted before the window is destroyed, so the order is part of the
    // check.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"prevent-close off", "destroy"}));
}

TEST(ShowMainWindow, RestoresAMinimisedWindowThenShowsAndFocusesIt)
{
    RecordingWindow window;
    // Without this flag the test would not show that the restore comes before show and focus.
    window.minimized = true;
    showMainWindow(window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"restore", "show", "focus"}));
}

} // namespace
} // namespace cvn
