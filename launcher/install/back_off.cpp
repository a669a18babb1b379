/*
 * Works out randomised, doubling delays and waits them out in steps that notice a stop.
 */
#include "install/back_off.h"

#include <algorithm>
#include <cmath>

namespace cvn {

Millis backOffDelay(int attempt, double random01, const DownloadTunables& tunables)
{
    // Attempt 5 gives 8 times the first delay before the cap; doubles keep late attempts from
    // overflowing an integer.
    const double doubled = static_cast<double>(tunables.backOffFirst.count()) * std::ldexp(1.0, std::max(attempt - 2, 0));
    const double capped = std::min(doubled, static_cast<double>(tunables.backOffCap.count()));
    // The random factor comes after the cap, so a wait can exceed it by almost a quarter.
    return Millis(std::llround(capped * (0.75 + 0.5 * random01)));
}

// stop is held by reference across the sleeps, so it must outlive the task.
QCoro::Task<bool> waitUnlessStopped(Millis total, Millis step, const StopRequest& stop)
{
    const MonoTime end = clock().monotonicNow() + total;
    for (;;) {
        if (stop.any())
            co_return false;
        const auto left = std::chrono::duration_cast<Millis>(end - clock().monotonicNow());
        if (left <= Millis(0))
            co_return true;
        co_await sleepFor(std::min(left, step));
    }
}

} // namespace cvn
