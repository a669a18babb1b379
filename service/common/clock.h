#pragma once
// The service's one source of the time. Every rule that depends on the time (the
// signed-request window, the sign-in lock-out, token lifetimes, ban ends, moving
// player counts) reads it here, so tests can step a manual clock instead of sleeping.

#include <chrono>
#include <cstdint>

namespace cvn::service {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    // Called from every request thread at once: implementations are thread-safe.
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// Whole seconds since 1970-01-01 UTC, rounded down.
std::int64_t unixSeconds(TimePoint moment);
TimePoint fromUnixSeconds(std::int64_t seconds);

} // namespace cvn::service
