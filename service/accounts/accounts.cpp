/*
 * Stores player accounts, their bans and their game invitations in the database and reads them
 * back. Addresses are normalised before they are stored or looked up, so one spelling serves as
 * the key. Account lookups share one query, which also decides whether a ban is still in force;
 * changes by e-mail either update the account row directly or first turn the address into an
 * account id. Methods call each other while holding the database lock, so that lock has to allow
 * nesting on one thread.
 */
#include "service/accounts/accounts.h"

#include <stdexcept>

namespace cvn::service {

// Only ASCII capitals change, so the bytes of UTF-8 letters pass through untouched. Input made of
// blanks alone becomes the empty string, which isPlausibleEmail refuses.
std::string normaliseEmail(std::string_view email)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!email.empty() && isBlank(email.front()))
        email.remove_prefix(1);
    while (!email.empty() && isBlank(email.back()))
        email.remove_suffix(1);
    std::string out(email);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool isPlausibleEmail(std::string_view email)
{
    if (email.size() < 3 || email.size() > 254)
        return false;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // count as control characters.
    for (const char c : email)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return false;
    const std::size_t at = email.find('@');
    // For "a@b" the sign is at 1 and 2 < 3, so it passes; "ab@" fails because 3 < 3 is false, and
    // "a@b@c" because a second sign is found.
    return at != std::string_view::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string_view::npos;
}

namespace {

// findWhere reads these columns by index, so a change of their order must be made there too. The
// trailing blank separates the WHERE that callers append.
constexpr std::string_view kSelectAccount =
    "SELECT id, email, display_name, password_hash, email_verified, banned, ban_reason, ban_until FROM accounts ";

} // namespace

std::optional<Account> Accounts::findByEmail(std::string_view email, std::int64_t now)
{
    // The view points into a temporary string that lives until the whole return expression is
    // done, so it stays valid throughout findWhere.
    return findWhere(std::string(kSelectAccount) + "WHERE email = ?1", std::string_view(normaliseEmail(email)), now);
}

std::optional<Account> Accounts::findById(std::int64_t id, std::int64_t now)
{
    return findWhere(std::string(kSelectAccount) + "WHERE id = ?1", id, now);
}

std::optional<Account> Accounts::findWhere(const std::string& sql, const SqlValue& value, std::int64_t now)
{
    // Declared before the row, so the row is destroyed first and the lock outlasts the open
    // statement.
    auto guard = m_db.readLock();
    auto row = m_db.query(sql, value);
    if (!row.step())
        return std::nullopt;
    Account account;
    account.id = row.integer(0);
    account.email = row.text(1);
    account.displayName = row.text(2);
    account.passwordHash = row.text(3);
    account.emailVerified = row.integer(4) != 0;
    const auto until = row.optionalInteger(7);
    // A ban ends at its until second: with until 1000 it holds at 999 and is gone at 1000. An
    // expired ban stays in the table and is merely left out of the account.
    if (row.integer(5) != 0 && (!until || *until > now))
        account.ban = Ban{row.optionalText(6), until};
    return account;
}

std::optional<std::int64_t> Accounts::idOf(std::string_view email)
{
    const std::string normalised = normaliseEmail(email);
    auto guard = m_db.lock();
    auto row = m_db.query("SELECT id FROM accounts WHERE email = ?1", normalised);
    return row.step() ? std::optional(row.integer(0)) : std::nullopt;
}

std::int64_t Accounts::add(std::string_view email, std::string_view displayName, std::string_view passwordHash,
                           bool emailVerified, std::int64_t now)
{
    const std::string normalised = normaliseEmail(email);
    if (!isPlausibleEmail(normalised))
        throw std::invalid_argument("not a usable e-mail address");
    if (displayName.empty() || displayName.size() > 64)
        throw std::invalid_argument("the display name must have 1 to 64 characters");
    // The duplicate check and the insert share one transaction, so the answer of idOf still holds
    // when the row is written. A throw leaves before the commit.
    Database::Transaction transaction(m_db);
    if (idOf(normalised))
        throw std::invalid_argument("an account with that e-mail exists");
    const std::int64_t id = m_db.insert("INSERT INTO accounts (email, display_name, password_hash, email_verified, "
                                        "created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                                        normalised, displayName, passwordHash, std::int64_t(emailVerified ? 1 : 0), now);
    transaction.commit();
    return id;
}

bool Accounts::setEmailVerified(std::string_view email, bool verified)
{
    auto guard = m_db.lock();
    return m_db.run("UPDATE accounts SET email_verified = ?2 WHERE email = ?1", normaliseEmail(email),
                    std::int64_t(verified ? 1 : 0))
        > 0;
}

bool Accounts::ban(std::string_view email, const Ban& ban)
{
    auto guard = m_db.lock();
    // Replaces an earlier ban completely, including its reason and end; an absent until is stored
    // as NULL and read back as permanent.
    return m_db.run("UPDATE accounts SET banned = 1, ban_reason = ?2, ban_until = ?3 WHERE email = ?1",
                    normaliseEmail(email), sqlText(ban.reason), sqlInteger(ban.until))
        > 0;
}

bool Accounts::unban(std::string_view email)
{
    auto guard = m_db.lock();
    return m_db.run("UPDATE accounts SET banned = 0, ban_reason = NULL, ban_until = NULL WHERE email = ?1",
                    normaliseEmail(email))
        > 0;
}

bool Accounts::gameExists(std::string_view gameId)
{
    auto guard = m_db.lock();
    return m_db.query("SELECT 1 FROM games WHERE id = ?1", gameId).step();
}

bool Accounts::banFromGame(std::string_view email, std::string_view gameId, const Ban& ban)
{
    // One lock spans the id lookup, the game check and the write, so neither answer can be
    // outdated by another holder of the lock.
    auto guard = m_db.lock();
    const auto id = idOf(email);
    if (!id || !gameExists(gameId))
        return false;
    // There is one ban per account and game; a second one overwrites the reason and end of the
    // first.
    m_db.run("INSERT INTO game_bans (account_id, game_id, reason, until) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (account_id, game_id) DO UPDATE SET reason = excluded.reason, until = excluded.until",
             *id, gameId, sqlText(ban.reason), sqlInteger(ban.until));
    return true;
}

bool Accounts::unbanFromGame(std::string_view email, std::string_view gameId)
{
    auto guard = m_db.lock();
    const auto id = idOf(email);
    // Also false when the account exists but had no ban from this game, since no row is deleted.
    return id && m_db.run("DELETE FROM game_bans WHERE account_id = ?1 AND game_id = ?2", *id, gameId) > 0;
}

bool Accounts::invite(std::string_view email, std::string_view gameId)
{
    auto guard = m_db.lock();
    const auto id = idOf(email);
    if (!id || !gameExists(gameId))
        return false;
    // Inviting twice leaves the one row in place and still answers true.
    m_db.run("INSERT INTO invites (account_id, game_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING", *id, gameId);
    return true;
}

bool Accounts::uninvite(std::string_view email, std::string_view gameId)
{
    auto guard = m_db.lock();
    const auto id = idOf(email);
    return id && m_db.run("DELETE FROM invites WHERE account_id = ?1 AND game_id = ?2", *id, gameId) > 0;
}

} // namespace cvn::service
