/*
 * Issues, looks up and ends access sessions kept as database rows. Issuing hands the caller the
 * token and keys in clear, while the row gets the token's hash and the keys sealed under the
 * storage key. Finding hashes the presented token, reads the unexpired row and opens its keys with
 * that same storage key. Expired rows are ignored on lookup and deleted now and then while
 * issuing.
 */
#include "service/accounts/session_table.h"

#include "core/json.h"
#include "service/common/base64.h"
#include "service/common/crypto.h"
#include "service/storage/database.h"

namespace cvn::service {
namespace {

constexpr std::uint64_t kSweepEvery = 256;

std::int64_t nanoseconds(TimePoint moment)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(moment.time_since_epoch()).count();
}

// Drops whatever is finer than the tick of TimePoint.
TimePoint fromNanoseconds(std::int64_t count)
{
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(count)));
}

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
    // The member names must match those find reads, or each new session would be unknown on
    // lookup.
    const Json keys{{"signingKey", issued.signingKey},
                    {"encryptionKey", issued.encryptionKeyBase64},
                    {"device", deviceFingerprint}};
    // Done before the lock is taken, so that key generation and sealing do not hold up other users
    // of the database.
    const std::string sealed = encodeBase64(sealAesGcm(m_storageKey, dumpCompact(keys)));

    auto guard = m_db.lock();
    // The count belongs to this instance and starts at 0, so sweeps come at its 256th session, its
    // 512th and so on. A late sweep only leaves dead rows behind, since find checks the expiry
    // itself.
    if (++m_issuedSinceSweep % kSweepEvery == 0) {
        m_db.run("DELETE FROM access_sessions WHERE expires_at_ns <= ?1", nanoseconds(now));
    }
    m_db.run("INSERT INTO access_sessions (token_hash, account_id, sealed_keys, refresh_token_hash, issued_at_ns, "
             "expires_at_ns) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             sha256Hex(issued.accessToken), accountId, sealed, refreshTokenHash, nanoseconds(now),
             nanoseconds(now + m_lifetime));
    return issued;
}

std::optional<Session> SessionTable::find(const std::string& accessToken, TimePoint now)
{
    auto guard = m_db.readLock();
    // A session whose expiry equals now is already over, which agrees with the <= of the sweep.
    // The hash is of the token's text as sent, not of its decoded bytes, just as in issue.
    auto row = m_db.query("SELECT account_id, sealed_keys, refresh_token_hash, issued_at_ns, expires_at_ns "
                          "FROM access_sessions WHERE token_hash = ?1 AND expires_at_ns > ?2",
                          sha256Hex(accessToken), nanoseconds(now));
    if (!row.step())
        return std::nullopt;
    // A row that does not open was sealed under another key (the key file was
    // replaced): its session is as good as unknown.
    const auto sealed = decodeBase64(row.text(1));
    const auto plain = sealed ? openAesGcm(m_storageKey, *sealed) : std::nullopt;
    const auto keys = plain ? parseJson(*plain) : std::nullopt;
    if (!keys || !keys->is_object())
        return std::nullopt;
    const auto signingKey = textField(*keys, "signingKey");
    const auto encryptionKey = textField(*keys, "encryptionKey");
    const auto device = textField(*keys, "device");
    // Only the encryption key is decoded to raw bytes; the signing key stays the text the client
    // was given.
    const auto rawEncryptionKey = encryptionKey.present() ? decodeBase64(encryptionKey.value) : std::nullopt;
    if (!signingKey.present() || !rawEncryptionKey || !device.present())
        return std::nullopt;
    return Session{row.integer(0),           signingKey.value,
                   *rawEncryptionKey,        device.value,
                   row.text(2),              fromNanoseconds(row.integer(3)),
                   fromNanoseconds(row.integer(4))};
}

// Matches the hash stored at issue, so callers must pass the same hash, not the token. Nothing
// happens when no session has it.
void SessionTable::endFromRefreshToken(const std::string& refreshTokenHash)
{
    auto guard = m_db.lock();
    m_db.run("DELETE FROM access_sessions WHERE refresh_token_hash = ?1", refreshTokenHash);
}

} // namespace cvn::service
