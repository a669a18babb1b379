/*
 * Follows toasts through the layer that shows them, on a manual clock. While it exists, the model
 * is connected to the controller's hooks, so toasts arrive either that way or by a direct show().
 * An entry is added hidden, slides in after a moment, turns hidden again when its time is up or it
 * is dismissed, and is removed 300 ms later. The row count and the shown flag therefore change at
 * different times, and the tests check both.
 */
#include "ui/models/toast_model.h"

#include "app/launcher_controller.h"
#include "core/manual_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

class ToastModelTest : public ::testing::Test {
protected:
    ToastModelTest() : use(clock), controller({}, InstallStore{}, dir.path()) {}

    static Toast toast(const std::string& title, std::optional<std::string> key = std::nullopt, bool sticky = false)
    {
        Toast t;
        t.kind = "info";
        t.title = title;
        t.key = std::move(key);
        t.sticky = sticky;
        return t;
    }

    std::vector<std::string> titles(const ToastModel& model) const
    {
        std::vector<std::string> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.push_back(model.data(model.index(row), ToastModel::TitleRole).toString().toStdString());
        return out;
    }

    // A row that is not shown may be about to slide in or already on its way out; it still counts
    // as a row in both cases.
    bool shown(const ToastModel& model, int row) const
    {
        return model.data(model.index(row), ToastModel::ShownRole).toBool();
    }

    // Rows move up when an earlier toast is removed, so dismiss() and runAction() take this id
    // instead of a row.
    int idAt(const ToastModel& model, int row) const
    {
        return model.data(model.index(row), ToastModel::ToastIdRole).toInt();
    }

    ManualClock clock;
    ScopedClock use;
    test::TempDir dir;
    LauncherController controller;
};

TEST_F(ToastModelTest, HooksReachTheLayerOnlyWhileItExists)
{
    controller.toastInfo("before"); // no layer: dropped
    {
        ToastModel model(controller, nullptr);
        controller.toastInfo("during");
        // An empty message gets the title "Notice".
        controller.hooks.showNotice(NoticeMessage{});
        EXPECT_EQ(titles(model), (std::vector<std::string>{"during", "Notice"}));
    }
    // An empty hook tests as false, so this shows that the model took its hooks back when it was
    // destroyed.
    EXPECT_FALSE(controller.hooks.showToast);
    EXPECT_FALSE(controller.hooks.dismissToast);
    controller.toastInfo("after"); // must not reach a destroyed layer
}

TEST_F(ToastModelTest, EntrySlidesInLeavesAfterItsOwnTimeAndIsRemoved)
{
    ToastModel model(controller, nullptr);
    model.show(toast("first"));
    EXPECT_FALSE(shown(model, 0));
    clock.advance(30ms);
    EXPECT_TRUE(shown(model, 0));
    clock.advance(2000ms);
    model.show(toast("second"));
    // 30 + 2000 + 3170 = 5200 ms for the first toast, but only 3170 ms for the second, which must
    // stay.
    clock.advance(3170ms); // 5.2 s after the first arrived
    EXPECT_FALSE(shown(model, 0));
    EXPECT_TRUE(shown(model, 1));
    clock.advance(299ms);
    EXPECT_EQ(model.rowCount(), 2);
    clock.advance(1ms);
    EXPECT_EQ(titles(model), (std::vector<std::string>{"second"}));
    // The second came at 2030 ms, so it is due to leave at 7230 and be removed at 7530. The clock
    // now reaches 7600.
    clock.advance(2100ms);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ToastModelTest, ASecondToastWithTheKeyOfAShownOneIsDropped)
{
    ToastModel model(controller, nullptr);
    model.show(toast("offline 1", "offline", true));
    model.show(toast("offline 2", "offline", true)); // in a row, even before the first slid in
    clock.advance(30ms);
    model.show(toast("offline 3", "offline", true));
    EXPECT_EQ(titles(model), (std::vector<std::string>{"offline 1"}));

    controller.hooks.dismissToast("offline");
    model.show(toast("offline 4", "offline", true)); // the old one is leaving: a new one shows
    // This is long enough to remove the old toast, so only the new one is left in the list.
    clock.advance(300ms);
    EXPECT_EQ(titles(model), (std::vector<std::string>{"offline 4"}));
}

TEST_F(ToastModelTest, StickyToastStaysUntilDismissed)
{
    ToastModel model(controller, nullptr);
    model.show(toast("sticky", std::nullopt, true));
    // Far beyond the 5.2 seconds an ordinary toast gets.
    clock.advance(60s);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(shown(model, 0));
    model.dismiss(idAt(model, 0));
    clock.advance(300ms);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ToastModelTest, RetryDismissesTheToastBeforeTheActionRuns)
{
    ToastModel model(controller, nullptr);
    bool wasLeavingWhenRun = false;
    // The action looks at its own toast while it runs: hidden means that the dismissal came first.
    controller.toastError("Download failed", "Network", [&] { wasLeavingWhenRun = !shown(model, 0); });
    // The toast has to slide in first, because one that has not yet appeared is hidden as well and
    // the check would pass for the wrong reason.
    clock.advance(30ms);
    model.runAction(idAt(model, 0));
    EXPECT_TRUE(wasLeavingWhenRun);
    clock.advance(300ms);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ToastModelTest, SixthToastQueuesBelowTheOthers)
{
    ToastModel model(controller, nullptr);
    for (int i = 0; i < 6; ++i) {
        model.show(toast("t" + std::to_string(i)));
        clock.advance(100ms);
    }
    EXPECT_EQ(titles(model).back(), "t5");
    // The loop took 600 ms, so this reaches 5500 ms, just when the toast from 0 ms is removed. The
    // next one came at 100 ms and is removed at 5600, so it is now in front.
    clock.advance(5200ms - 600ms + 300ms); // the first has gone, the last not yet
    EXPECT_EQ(titles(model).front(), "t1");
}

} // namespace
} // namespace cvn
