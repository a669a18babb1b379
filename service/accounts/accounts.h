#pragma once
// Player accounts and what limits them: e-mail verification, account bans, bans from
// single games and invitations to invite-only games. E-mail addresses are kept
// trimmed and lower-cased, so "Player@Example.com " signs in as player@example.com.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/storage/database.h"

namespace cvn::service {

struct Ban {
    std::optional<std::string> reason;
    std::optional<std::int64_t> until; // seconds since 1970 UTC; none: permanent
};

struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string displayName;
    std::string passwordHash;
    bool emailVerified = false;
    std::optional<Ban> ban; // only a ban still in force at the time of the lookup
};

// Trimmed, ASCII letters lower-cased.
std::string normaliseEmail(std::string_view email);
// A plausible address: 3 to 254 characters, one "@" with text on both sides, no
// blanks or control characters.
bool isPlausibleEmail(std::string_view normalisedEmail);

class Accounts {
public:
    explicit Accounts(Database& db) : m_db(db) {}

    std::optional<Account> findByEmail(std::string_view email, std::int64_t now);
    std::optional<Account> findById(std::int64_t id, std::int64_t now);

    // Answers the new account's id; throws std::invalid_argument for an implausible
    // e-mail, an empty display name or an e-mail already taken.
    std::int64_t add(std::string_view email, std::string_view displayName, std::string_view passwordHash,
                     bool emailVerified, std::int64_t now);
    // Each answers false when no account has that e-mail (or that game does not exist).
    bool setEmailVerified(std::string_view email, bool verified);
    bool ban(std::string_view email, const Ban& ban);
    bool unban(std::string_view email);
    bool banFromGame(std::string_view email, std::string_view gameId, const Ban& ban);
    bool unbanFromGame(std::string_view email, std::string_view gameId);
    bool invite(std::string_view email, std::string_view gameId);
    bool uninvite(std::string_view email, std::string_view gameId);

private:
    std::optional<Account> findWhere(const std::string& sql, const SqlValue& value, std::int64_t now);
    std::optional<std::int64_t> idOf(std::string_view email);
    bool gameExists(std::string_view gameId);

    Database& m_db;
};

} // namespace cvn::service
