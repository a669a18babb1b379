#pragma once
// Per-game server secrets: what a game's servers present (as a bearer token) to redeem
// play sessions and to end them. A secret is 32 random bytes in base64url; the store
// keeps only its SHA-256, so the secret is shown once, when it is made, and a new one
// replaces the old at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/storage/database.h"

namespace cvn::service {

class ServerSecrets {
public:
    explicit ServerSecrets(Database& db) : m_db(db) {}

    // A new secret for the game, replacing any earlier one; none when there is no such game.
    std::optional<std::string> renew(std::string_view gameId, std::int64_t now);
    // True when secret is the game's current secret.
    bool matches(std::string_view gameId, std::string_view secret);

private:
    Database& m_db;
};

} // namespace cvn::service
