#include "install/rate_budget.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace cvn {
namespace {

using Nanos = std::chrono::nanoseconds;

constexpr std::size_t kSliceFloor = 16 << 10;
constexpr std::int64_t kSlicesPerSecond = 20;

Nanos timeFor(std::size_t bytes, std::int64_t rate)
{
    const long double seconds = static_cast<long double>(bytes) / static_cast<long double>(rate);
    return Nanos(static_cast<std::int64_t>(seconds * 1e9L));
}

} // namespace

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

QCoro::Task<bool> RateBudget::take(std::size_t bytes, AbortSignal stop)
{
    bool waited = false;
    std::uint64_t reservedIn = 0;
    bool reserved = false;
    MonoTime begins{};
    for (;;) {
        if (stop.aborted())
            co_return waited;
        const std::int64_t rate = currentRate();
        if (rate <= 0) {
            m_rate = 0;
            co_return waited;
        }
        const MonoTime now = clock().monotonicNow();
        if (rate != m_rate) {
            m_rate = rate;
            m_nextFree = now;
            ++m_schedule;
        }
        if (!reserved || reservedIn != m_schedule) {
            begins = std::max(now - std::chrono::duration_cast<MonoTime::duration>(m_burst), m_nextFree);
            m_nextFree = begins + std::chrono::duration_cast<MonoTime::duration>(timeFor(bytes, rate));
            reservedIn = m_schedule;
            reserved = true;
        }
        if (begins <= now)
            co_return waited;
        waited = true;
        const auto until = std::chrono::ceil<Millis>(begins - now);
        co_await sleepFor(std::min(m_recheck, std::max(until, Millis(1))));
    }
}

} // namespace cvn
