/*
 * Issues per-game server secrets and checks presented ones by hashing them and comparing the
 * result with the game's single stored row.
 */
#include "service/play/server_secrets.h"

#include "service/common/base64.h"
#include "service/common/crypto.h"

namespace cvn::service {

std::optional<std::string> ServerSecrets::renew(std::string_view gameId, std::int64_t now)
{
    auto guard = m_db.lock();
    if (!m_db.query("SELECT 1 FROM games WHERE id = ?1", gameId).step())
        return std::nullopt;
    std::string secret = encodeBase64Url(randomBytes(32));
    // A second renewal overwrites the game's row, so the earlier secret stops matching.
    m_db.run("INSERT INTO game_server_secrets (game_id, secret_hash, created_at) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (game_id) DO UPDATE SET secret_hash = excluded.secret_hash, created_at = excluded.created_at",
             gameId, sha256Hex(secret), now);
    return secret;
}

bool ServerSecrets::matches(std::string_view gameId, std::string_view secret)
{
    // The block gives the connection back before the hashing; row is destroyed before guard, so
    // the statement ends while its lease is still held.
    std::optional<std::string> stored;
    {
        auto guard = m_db.readLock();
        auto row = m_db.query("SELECT secret_hash FROM game_server_secrets WHERE game_id = ?1", gameId);
        if (row.step())
            stored = row.text(0);
    }
    // A game without a row matches no secret, not even an empty one.
    return stored && equalConstantTime(*stored, sha256Hex(secret));
}

} // namespace cvn::service
