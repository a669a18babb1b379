#pragma once
// A clock that moves only when told to: advance() fires every due timer in time
// order (timers with the same due time in the order they were started), resuming
// any coroutine that sleeps on it. Used by tests; lives in the library so that
// component tests of every layer share it.

#include "core/clock.h"

#include <map>
#include <memory>

namespace cvn {

class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime(std::chrono::hours(24 * 365 * 56)));

    WallTime now() const override { return m_start + m_elapsed; }
    MonoTime monotonicNow() const override { return MonoTime(m_elapsed); }
    TimerHandle singleShot(Millis delay, std::function<void()> fire) override;
    TimerHandle periodic(Millis period, std::function<void()> fire) override;

    // Moves time forward by step, firing timers as their moments pass.
    void advance(Millis step);
    // Moves time forward by step without firing anything, as when the thread was busy
    // elsewhere: the timers that came due meanwhile fire late, at the next advance.
    void stall(Millis step) { m_elapsed += step; }
    // Sets the wall time without firing timers (a user changing the system clock).
    void setWallTime(WallTime wall);
    // Timers currently waiting.
    std::size_t pendingTimers() const;
    // Delay until the next timer fires, or -1 ms when none waits.
    Millis nextDelay() const;

private:
    struct Entry;
    class Impl;
    TimerHandle add(Millis delay, Millis period, std::function<void()> fire);

    WallTime m_start;
    Millis m_elapsed{0};
    std::uint64_t m_sequence = 0;
    // (due, sequence) -> entry; sequence keeps start order among equal due times.
    std::map<std::pair<Millis, std::uint64_t>, std::shared_ptr<Entry>> m_queue;
};

} // namespace cvn
