#pragma once
// Access sessions, held in memory only. A sign-in or renewal makes a session: a bearer
// access token, an HMAC signing key and an AES encryption key for the answers, bound
// to the device fingerprint that asked for it. Nothing of it is written to disk; after
// a restart the launcher's next signed call is refused and it renews through its
// refresh token, which the store keeps (hashed).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "service/clock.h"

namespace cvn::service {

struct Session {
    std::int64_t accountId = 0;
    std::string signingKey;    // the text whose UTF-8 bytes are the HMAC key
    std::string encryptionKey; // 32 raw bytes
    std::string deviceFingerprint;
    std::string refreshTokenHash; // the refresh token it came from, for sign-out
    TimePoint issued;
    TimePoint expires;
};

struct IssuedSession {
    std::string accessToken;
    std::string signingKey;
    std::string encryptionKeyBase64;
    std::int64_t expiresInSeconds = 0;
};

class SessionTable {
public:
    explicit SessionTable(std::chrono::seconds lifetime = std::chrono::hours(1)) : m_lifetime(lifetime) {}

    IssuedSession issue(std::int64_t accountId, const std::string& deviceFingerprint,
                        const std::string& refreshTokenHash, TimePoint now);
    // The session of a bearer token while it is in force.
    std::optional<Session> find(const std::string& accessToken, TimePoint now);
    // Ends every session that came from one refresh token (sign-out).
    void endFromRefreshToken(const std::string& refreshTokenHash);

private:
    void dropExpired(TimePoint now);

    std::chrono::seconds m_lifetime;
    std::mutex m_mutex;
    // Keyed by the SHA-256 of the access token, so lookups never compare secrets.
    std::unordered_map<std::string, Session> m_sessions;
    std::uint64_t m_issuedSinceSweep = 0;
};

} // namespace cvn::service
