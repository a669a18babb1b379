#include "install/rate_budget.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace cvn {
namespace {

using Nanos = std::chrono::nanoseconds;

constexpr std::size_t kSliceFloor = 16 << 10;
constexpr std::int64_t kSlicesPerSecond = 10;

Nanos timeFor(std::size_t bytes, std::int64_t rate)
{
    const long double seconds = static_cast<long double>(bytes) / static_cast<long double>(rate);
    return Nanos(static_cast<std::int64_t>(seconds * 1e9L));
}

MonoTime::duration monoDuration(Nanos span) { return std::chrono::duration_cast<MonoTime::duration>(span); }

} // namespace

// One piece waiting for its reservation: queued while its coroutine is suspended,
// released by the budget's pass when due (or stopped); it leaves both lists by itself
// when its coroutine goes away first.
class RateBudget::Wait {
public:
    Wait(RateBudget& budget, std::size_t bytes, MonoTime begins, AbortSignal stop)
        : m_budget(budget), m_bytes(bytes), m_begins(begins), m_stop(std::move(stop))
    {
        // Not resumed from inside the stop switch: its other listeners still run.
        m_stopSubscription = m_stop.subscribe([this] {
            m_stopped = true;
            m_budget.wakeSoon();
        });
    }
    ~Wait()
    {
        m_stop.unsubscribe(m_stopSubscription);
        std::erase(m_budget.m_waiting, this);
        std::erase(m_budget.m_released, this);
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // The awaitable: a plain view of this wait, which stays where it is.
    struct Suspension {
        Wait& wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { wait.queue(waiting); }
        void await_resume() const noexcept {}
    };
    Suspension suspension() { return {*this}; }

    std::size_t bytes() const { return m_bytes; }
    MonoTime begins() const { return m_begins; }
    void reserveAgain(MonoTime begins) { m_begins = begins; }
    bool due(MonoTime now) const { return m_stopped || m_begins <= now; }
    std::coroutine_handle<> handle() const { return m_resume; }

private:
    void queue(std::coroutine_handle<> waiting)
    {
        m_resume = waiting;
        m_budget.m_waiting.push_back(this);
        if (!m_budget.m_armed)
            m_budget.arm(clock().monotonicNow());
    }

    RateBudget& m_budget;
    std::size_t m_bytes;
    MonoTime m_begins;
    AbortSignal m_stop;
    std::uint64_t m_stopSubscription = 0;
    bool m_stopped = false;
    std::coroutine_handle<> m_resume;
};

RateBudget::RateBudget(std::shared_ptr<const DownloadRateLimit> limit, Millis burst, Millis recheck)
    : m_limit(std::move(limit)), m_burst(burst), m_recheck(recheck)
{
}

std::size_t RateBudget::sliceBytes() const
{
    const std::int64_t rate = currentRate();
    if (rate <= 0)
        return std::numeric_limits<std::size_t>::max();
    return std::max(kSliceFloor, static_cast<std::size_t>(rate / kSlicesPerSecond));
}

bool RateBudget::followRate(MonoTime now)
{
    const std::int64_t rate = currentRate();
    if (rate == m_rate)
        return rate > 0;
    m_rate = rate;
    m_nextFree = now;
    ++m_schedule;
    if (rate > 0) {
        for (Wait* wait : m_waiting)
            wait->reserveAgain(reserve(wait->bytes(), now));
    }
    // The timer was set for the old schedule.
    if (!m_waiting.empty())
        wakeSoon();
    return rate > 0;
}

MonoTime RateBudget::reserve(std::size_t bytes, MonoTime now)
{
    const MonoTime begins = std::max(now - monoDuration(m_burst), m_nextFree);
    m_nextFree = begins + monoDuration(timeFor(bytes, m_rate));
    return begins;
}

QCoro::Task<RateBudget::Turn> RateBudget::take(std::size_t bytes, AbortSignal stop)
{
    if (stop.aborted())
        co_return Turn{};
    const MonoTime now = clock().monotonicNow();
    if (!followRate(now))
        co_return Turn{};
    forgiveLateness(now); // before this piece reserves after the others
    const MonoTime begins = reserve(bytes, now);
    const Turn turn{bytes, false, m_schedule};
    // Later pieces never pass the ones already waiting.
    if (begins <= now && m_waiting.empty())
        co_return turn;
    Wait wait(*this, bytes, begins, std::move(stop));
    co_await wait.suspension();
    co_return Turn{bytes, true, turn.schedule};
}

void RateBudget::settle(const Turn& turn, std::size_t usedBytes)
{
    if (usedBytes == turn.bytes || turn.bytes == 0 || turn.schedule != m_schedule || m_rate <= 0)
        return;
    // Every reservation after this one moves, not only the next: the pieces waiting
    // now were booked after it, and moving only the schedule's end would book their
    // times twice (or leave a gap).
    const bool more = usedBytes > turn.bytes;
    const MonoTime::duration shift = monoDuration(timeFor(more ? usedBytes - turn.bytes : turn.bytes - usedBytes, m_rate));
    moveSchedule(more ? shift : -shift);
    // The timer was set for the first waiting piece's old turn: one set too early would
    // wake the thread for nothing.
    if (!m_waiting.empty()) {
        const MonoTime now = clock().monotonicNow();
        if (m_waiting.front()->due(now))
            wakeSoon();
        else
            arm(now);
    }
}

void RateBudget::arm(MonoTime now)
{
    m_armed = true;
    const auto untilFirst = std::chrono::ceil<Millis>(m_waiting.front()->begins() - now);
    const Millis delay = std::clamp(untilFirst, Millis(1), m_recheck);
    m_timer = clock().singleShot(delay, [this] { pass(); });
}

void RateBudget::wakeSoon()
{
    m_armed = true;
    m_timer = clock().singleShot(Millis(0), [this] { pass(); });
}

void RateBudget::forgiveLateness(MonoTime now)
{
    if (m_waiting.empty())
        return;
    // The timer is set in whole milliseconds, rounded up: up to one late by design.
    const MonoTime earliest = now - monoDuration(m_burst) - Millis(1);
    const MonoTime first = m_waiting.front()->begins();
    if (first >= earliest)
        return;
    moveSchedule(earliest - first);
}

void RateBudget::moveSchedule(MonoTime::duration by)
{
    for (Wait* wait : m_waiting)
        wait->reserveAgain(wait->begins() + by);
    m_nextFree += by;
}

void RateBudget::pass()
{
    m_armed = false;
    const MonoTime now = clock().monotonicNow();
    const bool limitOn = followRate(now);
    if (limitOn)
        forgiveLateness(now);
    std::erase_if(m_waiting, [&](Wait* wait) {
        const bool passes = !limitOn || wait->due(now);
        if (passes)
            m_released.push_back(wait);
        return passes;
    });
    if (!m_waiting.empty())
        arm(now);
    // Each piece resumed may queue its next one (the timer for the rest is set
    // already) or end a run whose other pieces then go away: one at a time.
    while (!m_released.empty()) {
        Wait* wait = m_released.front();
        m_released.pop_front();
        wait->handle().resume();
    }
}

} // namespace cvn
