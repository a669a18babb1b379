/*
 * Turns byte counts into waiting times with one bucket shared by all callers of the object. take()
 * books through reserve(), which holds the mutex only for the arithmetic, and sleeps after it is
 * released, so a waiting sender does not hold up the bookings of others.
 */
#include "service/content/send_throttle.h"

#include <algorithm>
#include <thread>

namespace cvn::service {

// A rate of at least 1 keeps the division in reserve() valid. The bucket starts full.
SendThrottle::SendThrottle(std::int64_t bytesPerSecond)
    : m_rate(std::max<std::int64_t>(1, bytesPerSecond)), m_tokens(double(m_rate))
{
}

std::chrono::nanoseconds SendThrottle::reserve(std::int64_t bytes, Clock::time_point now)
{
    std::lock_guard guard(m_mutex);
    // Callers read the clock before they get the mutex, so now may lie before m_updated. Such a
    // call adds no tokens and does not move m_updated back, which would count the same time twice.
    if (m_started && now > m_updated) {
        const double seconds = std::chrono::duration<double>(now - m_updated).count();
        m_tokens = std::min(double(m_rate), m_tokens + seconds * double(m_rate));
    }
    if (!m_started || now > m_updated)
        m_updated = now;
    m_started = true;
    m_tokens -= double(bytes);
    if (m_tokens >= 0)
        return std::chrono::nanoseconds(0);
    // The debt divided by the rate is the wait: at 1000 bytes per second, booking 1500 from a full
    // bucket leaves -500 tokens and gives half a second.
    return std::chrono::nanoseconds(std::int64_t(-m_tokens / double(m_rate) * 1e9));
}

void SendThrottle::take(std::int64_t bytes)
{
    const auto wait = reserve(bytes, Clock::now());
    if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
}

} // namespace cvn::service
