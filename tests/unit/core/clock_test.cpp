#include "core/clock.h"
#include "core/manual_clock.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace cvn {
namespace {

TEST(ManualClock, FiresTimersInDueOrderThenStartOrder)
{
    ManualClock manual;
    std::vector<std::string> fired;
    auto late = manual.singleShot(3s, [&] { fired.push_back("late"); });
    auto first = manual.singleShot(1s, [&] { fired.push_back("first"); });
    auto tieA = manual.singleShot(2s, [&] { fired.push_back("tieA"); });
    auto tieB = manual.singleShot(2s, [&] { fired.push_back("tieB"); });
    // One millisecond short of the 3 s timer: the 1 s timer and both 2 s timers are due, and the
    // tie is settled by which was started first.
    manual.advance(2999ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "tieA", "tieB"}));
    manual.advance(1ms);
    EXPECT_EQ(fired.back(), "late");
    EXPECT_FALSE(late.active());
}

TEST(ManualClock, PeriodicRepeatsUntilCancelledFromItsOwnCallback)
{
    ManualClock manual;
    int ticks = 0;
    TimerHandle periodic;
    // The handle is declared before the timer starts, so the callback can cancel through a
    // reference to it.
    periodic = manual.periodic(5s, [&] {
        if (++ticks == 3)
            periodic.cancel();
    });
    // 60 s has room for twelve periods of 5 s, so a count of 3 shows the cancel took effect.
    manual.advance(60s);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(manual.pendingTimers(), 0u);
}

TEST(ManualClock, DroppingTheHandleCancelsAndTimeStillMoves)
{
    ManualClock manual;
    bool fired = false;
    const WallTime before = manual.now();
    { auto timer = manual.singleShot(1s, [&] { fired = true; }); }
    manual.advance(10s);
    EXPECT_FALSE(fired);
    EXPECT_EQ(manual.now() - before, 10s);
}

TEST(ManualClock, TimerStartedInsideACallbackFiresInTheSameAdvanceWhenDue)
{
    ManualClock manual;
    std::vector<Millis> moments;
    const MonoTime zero = manual.monotonicNow();
    TimerHandle second;
    auto first = manual.singleShot(1s, [&] {
        moments.push_back(std::chrono::duration_cast<Millis>(manual.monotonicNow() - zero));
        second = manual.singleShot(2s, [&] {
            moments.push_back(std::chrono::duration_cast<Millis>(manual.monotonicNow() - zero));
        });
    });
    // The inner timer starts at 1 s and is due at 1 s + 2 s = 3 s. Each callback sees the clock at
    // its own due time, not at the 5 s target.
    manual.advance(5s);
    EXPECT_EQ(moments, (std::vector<Millis>{1000ms, 3000ms}));
}

QCoro::Task<void> sleepTwice(std::vector<int>& steps)
{
    steps.push_back(1);
    co_await sleepFor(30s);
    steps.push_back(2);
    co_await sleepFor(300s);
    steps.push_back(3);
}

// The system clock's timers, on this thread's event loop.
TEST(SystemClock, AHandleDroppedInItsOwnCallOrAnotherTimersCallStopsItsTimer)
{
    int ticks = 0;
    bool otherFired = false;
    TimerHandle other = clock().singleShot(40ms, [&] { otherFired = true; });
    TimerHandle periodic;
    periodic = clock().periodic(1ms, [&] {
        ++ticks;
        other.cancel();
        periodic = TimerHandle(); // its own timer, from inside its call
    });
    ASSERT_TRUE(test::pumpUntil([&] { return ticks > 0; }));
    // The condition is never true, so this pumps for the full 80 ms, twice the delay of the
    // cancelled 40 ms timer.
    test::pumpUntil([] { return false; }, 80ms);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(otherFired);
    EXPECT_FALSE(other.active());
}

// A timer's call may hold the last owner of the timer's own handle (a shared state
// that keeps itself alive until its timer fires). Cancelling that handle from outside
// then destroys the owner, and the handle with it, while the cancel is still running.
TEST(SystemClock, CancellingAHandleWhoseCallHoldsItsLastOwnerEndsTheTimerOnce)
{
    struct Owner {
        TimerHandle timer;
    };
    auto owner = std::make_shared<Owner>();
    const std::weak_ptr<Owner> watch = owner;
    Owner* const raw = owner.get();
    bool fired = false;
    raw->timer = clock().singleShot(1ms, [owner, &fired] { fired = true; });
    owner.reset(); // the timer's call is the last owner now
    ASSERT_FALSE(watch.expired());

    raw->timer.cancel(); // destroys the owner and its handle on the way

    EXPECT_TRUE(watch.expired());
    test::pumpUntil([] { return false; }, 20ms);
    EXPECT_FALSE(fired);
}

TEST(SleepFor, ResumesOnlyWhenTheInstalledClockPassesTheDelay)
{
    ManualClock manual;
    ScopedClock use(manual);
    std::vector<int> steps;
    // The coroutine runs up to its first co_await inside this call, so step 1 is there before time
    // moves.
    auto task = sleepTwice(steps);
    EXPECT_EQ(steps, (std::vector<int>{1}));
    manual.advance(29s);
    EXPECT_EQ(steps.size(), 1u);
    manual.advance(1s);
    EXPECT_EQ(steps.size(), 2u);
    manual.advance(300s);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace cvn
