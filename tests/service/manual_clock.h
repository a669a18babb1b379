#pragma once
// A service clock that moves only when the test moves it. Request threads read it
// while the test thread advances it, so the time is one atomic count.

#include <atomic>
#include <chrono>

#include "service/common/clock.h"

namespace cvn::test {

class ManualServiceClock final : public service::Clock {
public:
    // Starts at the real time, so the TLS certificates made with it are valid now.
    ManualServiceClock() : ManualServiceClock(std::chrono::system_clock::now()) {}
    explicit ManualServiceClock(service::TimePoint start) : m_micros(micros(start)) {}

    service::TimePoint now() const override
    {
        return service::TimePoint(std::chrono::duration_cast<service::TimePoint::duration>(
            std::chrono::microseconds(m_micros.load())));
    }
    void advance(std::chrono::microseconds step) { m_micros += step.count(); }
    std::int64_t unixSeconds() const { return service::unixSeconds(now()); }

private:
    static std::int64_t micros(service::TimePoint t)
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    }
    std::atomic<std::int64_t> m_micros;
};

} // namespace cvn::test
