#include "service/accounts/nonce_cache.h"

#include "service/storage/database.h"

namespace cvn::service {

bool NonceCache::remember(const std::string& nonce, std::int64_t requestTimestamp, std::int64_t now)
{
    auto guard = m_db.lock();
    // The sweep goes by this instance's clock, and another instance's may be behind it:
    // that one still takes requests this one finds stale. A nonce is kept a window
    // longer, so that an instance up to a window behind still finds every nonce of the
    // requests it takes.
    if (std::int64_t due = m_nextSweep; now >= due && m_nextSweep.compare_exchange_strong(due, now + 10))
        m_db.run("DELETE FROM request_nonces WHERE forget_after < ?1", now - m_window);
    // A nonce remembered for a request that has left the window is taken anew: that
    // older request could no longer be replayed, and neither can this one once it leaves.
    return m_db.run("INSERT INTO request_nonces (nonce, forget_after) VALUES (?1, ?2) "
                    "ON CONFLICT (nonce) DO UPDATE SET forget_after = excluded.forget_after "
                    "WHERE request_nonces.forget_after < ?3",
                    nonce, requestTimestamp + m_window, now)
        == 1;
}

} // namespace cvn::service
