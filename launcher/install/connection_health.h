#pragma once
// Counts consecutive failed requests of a download run and says when the HTTP
// client should be replaced: after more than a few failures in a row, but never
// twice within the spacing (the first replacement may happen at once). Times come
// from clock().

#include "core/clock.h"

#include <optional>

namespace cvn {

class ConnectionHealth {
public:
    ConnectionHealth(int failuresBeforeRecycling, Millis recyclingSpacing)
        : m_limit(failuresBeforeRecycling), m_spacing(recyclingSpacing)
    {
    }

    // A request succeeded: the count starts again.
    void succeeded() { m_failures = 0; }
    // A connection that did not even open weighs more: the count jumps to at least this.
    void raiseTo(int failures);
    // Counts one failure. Answers true when the client is to be replaced now; the
    // count then starts again and the replacement time is noted.
    bool countFailure();

    int failures() const { return m_failures; }

private:
    int m_limit;
    Millis m_spacing;
    int m_failures = 0;
    std::optional<MonoTime> m_lastRecycle;
};

} // namespace cvn
