#pragma once
// Access sessions, in the store, so that every instance sharing it honours a session
// another one issued. A sign-in or renewal makes a session: a bearer access token, an
// HMAC signing key and an AES encryption key for the answers, bound to the device
// fingerprint that asked for it. The store keeps the SHA-256 of the token and the keys
// sealed with a key derived from the service's sealing key (SealingKey::storageKey):
// the store alone can neither sign as a player nor read their answers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/common/clock.h"

namespace cvn::service {

class Database;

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
    // storageKey: the 32-byte AES key that seals the sessions' keys in the store.
    SessionTable(Database& db, std::string storageKey, std::chrono::seconds lifetime = std::chrono::hours(1))
        : m_db(db), m_storageKey(std::move(storageKey)), m_lifetime(lifetime)
    {
    }

    IssuedSession issue(std::int64_t accountId, const std::string& deviceFingerprint,
                        const std::string& refreshTokenHash, TimePoint now);
    // The session of a bearer token while it is in force.
    std::optional<Session> find(const std::string& accessToken, TimePoint now);
    // Ends every session that came from one refresh token (sign-out).
    void endFromRefreshToken(const std::string& refreshTokenHash);

private:
    Database& m_db;
    std::string m_storageKey;
    std::chrono::seconds m_lifetime;
    std::atomic<std::uint64_t> m_issuedSinceSweep{0};
};

} // namespace cvn::service
