/*
 * Timers wait in a map ordered by due time, then start order, and fire only while advance() walks
 * it. Handle and queue share each entry, so cancelling through the handle removes the waiting
 * timer. The handle keeps a reference to its clock, which must outlive any handle still active.
 */
#include "core/manual_clock.h"

#include <algorithm>

namespace cvn {

struct ManualClock::Entry {
    std::function<void()> fire;
    Millis period{0};
    bool cancelled = false;
    std::pair<Millis, std::uint64_t> key;
};

class ManualClock::Impl final : public TimerHandle::Impl {
public:
    Impl(ManualClock& clock, std::shared_ptr<Entry> entry) : m_clock(clock), m_entry(std::move(entry)) {}
    void cancel() override
    {
        if (!m_entry->cancelled) {
            m_entry->cancelled = true;
            m_clock.m_queue.erase(m_entry->key);
        }
    }
    bool active() const override { return !m_entry->cancelled; }

private:
    ManualClock& m_clock;
    std::shared_ptr<Entry> m_entry;
};

ManualClock::ManualClock(WallTime start) : m_start(start) {}

TimerHandle ManualClock::add(Millis delay, Millis period, std::function<void()> fire)
{
    auto entry = std::make_shared<Entry>();
    entry->fire = std::move(fire);
    entry->period = period;
    entry->key = {m_elapsed + std::max(delay, Millis(0)), m_sequence++};
    m_queue.emplace(entry->key, entry);
    return TimerHandle(std::make_unique<Impl>(*this, entry));
}

TimerHandle ManualClock::singleShot(Millis delay, std::function<void()> fire)
{
    return add(delay, Millis(0), std::move(fire));
}

TimerHandle ManualClock::periodic(Millis period, std::function<void()> fire)
{
    return add(period, period, std::move(fire));
}

void ManualClock::advance(Millis step)
{
    const Millis target = m_elapsed + step;
    // The front is read afresh each round, so timers started by callbacks count too: in
    // advance(100), one firing at 40 can start a 50 ms timer that fires at 90.
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        auto node = m_queue.extract(m_queue.begin());
        std::shared_ptr<Entry> entry = node.mapped();
        m_elapsed = std::max(m_elapsed, entry->key.first); // late after a stall
        if (entry->period > Millis(0)) {
            // Queued again before firing, under an updated key, so the callback can cancel it.
            // Missed periods are not made up: with period 100, after a 250 ms stall it fires once,
            // next due at 350.
            entry->key = {m_elapsed + entry->period, m_sequence++};
            m_queue.emplace(entry->key, entry);
        } else {
            // Already out of the queue, so a later cancel() must not erase.
            entry->cancelled = true;
        }
        // Copy: the callback may cancel or drop its own handle.
        auto fire = entry->fire;
        fire();
    }
    m_elapsed = target;
}

void ManualClock::setWallTime(WallTime wall) { m_start = wall - m_elapsed; }

std::size_t ManualClock::pendingTimers() const { return m_queue.size(); }

Millis ManualClock::nextDelay() const
{
    return m_queue.empty() ? Millis(-1) : m_queue.begin()->first.first - m_elapsed;
}

} // namespace cvn
