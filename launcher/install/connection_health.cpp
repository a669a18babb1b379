/*
 * Turns a row of failures into a decision to replace the client.
 */
#include "install/connection_health.h"

#include <algorithm>

namespace cvn {

void ConnectionHealth::raiseTo(int failures) { m_failures = std::max(m_failures, failures); }

bool ConnectionHealth::countFailure()
{
    ++m_failures;
    if (m_failures <= m_limit)
        return false;
    const MonoTime now = clock().monotonicNow();
    // The count stays above the limit here, so the first failure after the spacing triggers the
    // replacement.
    if (m_lastRecycle && std::chrono::duration_cast<std::chrono::seconds>(now - *m_lastRecycle) < m_spacing)
        return false;
    m_lastRecycle = now;
    m_failures = 0;
    return true;
}

} // namespace cvn
