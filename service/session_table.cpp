/*
 * Issues, finds and ends access sessions in a map guarded by one mutex. Callers pass the time in,
 * and expired entries go either when looked up or in a periodic sweep.
 */
#include "service/session_table.h"

#include "service/base64.h"
#include "service/crypto.h"

namespace cvn::service {
namespace {

constexpr std::uint64_t kSweepEvery = 256;

} // namespace

IssuedSession SessionTable::issue(std::int64_t accountId, const std::string& deviceFingerprint,
                                  const std::string& refreshTokenHash, TimePoint now)
{
    IssuedSession issued;
    issued.accessToken = encodeBase64Url(randomBytes(32));
    issued.signingKey = encodeBase64Url(randomBytes(32));
    const std::string encryptionKey = randomBytes(kKeySize);
    issued.encryptionKeyBase64 = encodeBase64(encryptionKey);
    issued.expiresInSeconds = m_lifetime.count();

    Session session{accountId, issued.signingKey, encryptionKey, deviceFingerprint, refreshTokenHash, now, now + m_lifetime};
    std::lock_guard guard(m_mutex);
    // Sessions nobody looks up again would otherwise pile up; every 256th issue pays for a pass
    // over the whole map.
    if (++m_issuedSinceSweep >= kSweepEvery) {
        m_issuedSinceSweep = 0;
        dropExpired(now);
    }
    m_sessions[sha256(issued.accessToken)] = std::move(session);
    return issued;
}

std::optional<Session> SessionTable::find(const std::string& accessToken, TimePoint now)
{
    std::lock_guard guard(m_mutex);
    const auto it = m_sessions.find(sha256(accessToken));
    if (it == m_sessions.end())
        return std::nullopt;
    // A session is already over at its exact expiry moment, the same limit dropExpired uses.
    if (it->second.expires <= now) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    // Returned by value, so the caller's copy stays valid after the entry is erased.
    return it->second;
}

void SessionTable::endFromRefreshToken(const std::string& refreshTokenHash)
{
    std::lock_guard guard(m_mutex);
    std::erase_if(m_sessions, [&](const auto& entry) { return entry.second.refreshTokenHash == refreshTokenHash; });
}

// The caller must hold m_mutex; this does not lock it.
void SessionTable::dropExpired(TimePoint now)
{
    std::erase_if(m_sessions, [now](const auto& entry) { return entry.second.expires <= now; });
}

} // namespace cvn::service
