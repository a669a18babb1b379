#include "service/accounts/sign_in.h"

#include "service/accounts/password_hash.h"
#include "service/accounts/sealed_envelope.h"
#include "service/common/base64.h"
#include "service/common/crypto.h"
#include "service/common/utc_time.h"

namespace cvn::service {
namespace {

// Longer inputs are refused before any work: scrypt over a megabyte is still cheap,
// but nothing legitimate is that long.
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxTokenBytes = 256;

ApiAnswer banAnswer(const Ban& ban)
{
    Json body = Json::object();
    body["reason"] = ban.reason ? Json(*ban.reason) : Json(nullptr);
    body["until"] = ban.until ? Json(isoUtc(*ban.until)) : Json(nullptr);
    return ApiAnswer{403, body};
}

std::string tokenHash(const std::string& token) { return sha256Hex(token); }

} // namespace

SignIn::SignIn(Database& db, Accounts& accounts, SessionTable& sessions, const Clock& clock, SignInRules rules)
    : m_db(db), m_accounts(accounts), m_sessions(sessions), m_clock(clock), m_rules(rules),
      m_attempts(db, rules.attempts)
{
    // Made now, so that not even the first sign-in of an unknown e-mail takes longer.
    (void)decoyPasswordHash();
}

Json SignIn::sessionAnswer(const Account& account, const std::string& deviceFingerprint,
                           const std::string& refreshTokenHash)
{
    const IssuedSession issued = m_sessions.issue(account.id, deviceFingerprint, refreshTokenHash, m_clock.now());
    Json body = Json::object();
    body["accessToken"] = issued.accessToken;
    body["signingKey"] = issued.signingKey;
    body["encryptionKey"] = issued.encryptionKeyBase64;
    body["expiresIn"] = issued.expiresInSeconds;
    body["displayName"] = account.displayName;
    body["email"] = account.email;
    return body;
}

ApiAnswer SignIn::login(const Json& fields, const std::string& deviceFingerprint)
{
    const auto emailField = textMember(fields, "email");
    const auto password = textMember(fields, "password");
    if (!emailField || !password || password->size() > kMaxPasswordBytes || emailField->size() > 320)
        return errorAnswer(400, "email and password required");
    const std::string email = normaliseEmail(*emailField);
    const std::int64_t now = unixSeconds(m_clock.now());

    const auto counted = m_attempts.lockOrCount(email, now);
    if (const auto* locked = std::get_if<LockedOut>(&counted))
        return ApiAnswer{429, Json{{"retryAfter", locked->retryAfter}}};

    const auto account = m_accounts.findByEmail(email, now);
    // An unknown e-mail costs the same hashing as a known one.
    const bool matches = verifyPassword(*password, account ? account->passwordHash : decoyPasswordHash());
    if (!account || !matches)
        return errorAnswer(401, "invalid credentials");
    m_attempts.takeBack(email, std::get<CountedAttempt>(counted));
    if (!account->emailVerified)
        return errorAnswer(401, "email unverified");
    if (account->ban)
        return banAnswer(*account->ban);

    const std::string refreshToken = encodeBase64Url(randomBytes(32));
    const std::string refreshHash = tokenHash(refreshToken);
    {
        auto guard = m_db.lock();
        m_db.run("DELETE FROM refresh_tokens WHERE last_used_at <= ?1", now - m_rules.refreshTokenIdleSeconds);
        m_db.run("INSERT INTO refresh_tokens (token_hash, account_id, created_at, last_used_at) VALUES (?1, ?2, ?3, ?3)",
                 refreshHash, account->id, now);
    }
    Json body = sessionAnswer(*account, deviceFingerprint, refreshHash);
    body["refreshToken"] = refreshToken;
    return ApiAnswer{200, body};
}

ApiAnswer SignIn::refresh(const Json& fields, const std::string& deviceFingerprint)
{
    const auto token = textMember(fields, "refreshToken");
    if (!token || token->empty() || token->size() > kMaxTokenBytes)
        return errorAnswer(400, "refreshToken required");
    const std::string hash = tokenHash(*token);
    const std::int64_t now = unixSeconds(m_clock.now());

    // The token's row is taken (and its use noted) in the transaction that makes the
    // session: a sign-out of the token on another instance waits for this row and then
    // ends the new session too, or deletes the row first and this renewal finds no token.
    Database::Transaction transaction(m_db);
    std::optional<std::int64_t> accountId;
    {
        auto row = m_db.query("UPDATE refresh_tokens SET last_used_at = ?2 WHERE token_hash = ?1 AND last_used_at > ?3 "
                              "RETURNING account_id",
                              hash, now, now - m_rules.refreshTokenIdleSeconds);
        if (row.step())
            accountId = row.integer(0);
    }
    const auto account = accountId ? m_accounts.findById(*accountId, now) : std::nullopt;
    // A refusal leaves the token's last use as it was (the transaction rolls back).
    if (!account)
        return errorAnswer(401, "invalid refresh token");
    if (!account->emailVerified)
        return errorAnswer(401, "email unverified");
    if (account->ban)
        return banAnswer(*account->ban);
    Json body = sessionAnswer(*account, deviceFingerprint, hash);
    transaction.commit();
    return ApiAnswer{200, body};
}

ApiAnswer SignIn::logout(const Json& fields)
{
    const auto token = textMember(fields, "refreshToken");
    if (!token || token->size() > kMaxTokenBytes)
        return errorAnswer(400, "refreshToken required");
    const std::string hash = tokenHash(*token);
    // One transaction: a renewal of the token between the two deletions would leave a
    // session made from a token that no longer exists.
    Database::Transaction transaction(m_db);
    m_db.run("DELETE FROM refresh_tokens WHERE token_hash = ?1", hash);
    m_sessions.endFromRefreshToken(hash);
    transaction.commit();
    return okAnswer();
}

} // namespace cvn::service
