#pragma once
// A limit on the total rate at which the download server sends, shared by every
// connection: a token bucket that refills at bytesPerSecond and holds at most one
// second's worth. A sender asks before each piece it writes and waits the delay it is
// given, so many connections together never exceed the rate, and a line that was idle
// may send one second's worth at once, as a real line with a buffer does.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace cvn::service {

class SendThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit SendThrottle(std::int64_t bytesPerSecond);

    // Books bytes at the moment now; answers how long the sender must wait before it
    // sends them (zero when the bucket holds enough).
    std::chrono::nanoseconds reserve(std::int64_t bytes, Clock::time_point now);
    // reserve() at the current time, then waits.
    void take(std::int64_t bytes);

private:
    std::mutex m_mutex;
    const std::int64_t m_rate;
    double m_tokens;                 // may go below zero: bytes booked ahead of time
    Clock::time_point m_updated{};
    bool m_started = false;
};

} // namespace cvn::service
