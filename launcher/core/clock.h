#pragma once
// The one clock of the launcher. Every timer, delay and reading of the time goes
// through clock(): production uses the system clock and Qt timers, tests install a
// ManualClock and step it, so a 300-second retry is tested in microseconds.

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace cvn {

using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

// A running timer. Destroying or cancelling the handle stops it; an empty handle
// is "no timer" (the controller's timers are absent while not running). A handle is
// cancelled or destroyed on the thread that started its timer.
class TimerHandle {
public:
    class Impl {
    public:
        virtual ~Impl() = default;
        virtual void cancel() = 0;
        virtual bool active() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    ~TimerHandle() { cancel(); }

    void cancel();
    bool active() const { return m_impl && m_impl->active(); }

private:
    std::unique_ptr<Impl> m_impl;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    // Monotonic time for measuring durations (speeds, watchdogs).
    virtual MonoTime monotonicNow() const = 0;
    // Calls fire once after delay, on the thread that started the timer.
    virtual TimerHandle singleShot(Millis delay, std::function<void()> fire) = 0;
    // Calls fire every period until cancelled.
    virtual TimerHandle periodic(Millis period, std::function<void()> fire) = 0;
};

// The clock in force: the system clock unless a test installed another.
Clock& clock();

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

// Awaitable delay on clock(): `co_await sleepFor(2s);`
class SleepAwaiter {
public:
    explicit SleepAwaiter(Millis delay) : m_delay(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() noexcept {}

private:
    Millis m_delay;
    TimerHandle m_timer;
};

inline SleepAwaiter sleepFor(Millis delay) { return SleepAwaiter(delay); }

// Whole seconds between two wall times, rounded toward zero.
std::int64_t wholeSecondsBetween(WallTime earlier, WallTime later);

} // namespace cvn
