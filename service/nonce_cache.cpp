#include "service/nonce_cache.h"

namespace cvn::service {

bool NonceCache::remember(const std::string& nonce, std::int64_t requestTimestamp, std::int64_t now)
{
    std::lock_guard guard(m_mutex);
    if (now >= m_nextSweep) {
        std::erase_if(m_seen, [now](const auto& entry) { return entry.second < now; });
        m_nextSweep = now + 10;
    }
    const auto [it, inserted] = m_seen.try_emplace(nonce, requestTimestamp + m_window);
    if (!inserted && it->second < now) {
        // Remembered, but its request has left the window: that older request could no
        // longer be replayed, and neither can this one once it leaves the window.
        it->second = requestTimestamp + m_window;
        return true;
    }
    return inserted;
}

std::size_t NonceCache::size() const
{
    std::lock_guard guard(m_mutex);
    return m_seen.size();
}

} // namespace cvn::service
