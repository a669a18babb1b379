#include "service/play_schema.h"

namespace cvn::service {

void createPlaySchema(Database& db)
{
    // A play session is issued with a token (only its SHA-256 is kept) that lives until
    // expires_at; a game server redeems it once (redeemed_at) and ends it when the
    // player leaves (ended_at). device_hash is the SHA-256 of the fingerprint it was
    // issued to.
    db.runScript(R"sql(
CREATE TABLE IF NOT EXISTS game_capacity (
  game_id TEXT PRIMARY KEY REFERENCES games (id) ON DELETE CASCADE,
  places INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS game_server_secrets (
  game_id TEXT PRIMARY KEY REFERENCES games (id) ON DELETE CASCADE,
  secret_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS play_sessions (
  id INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  device_hash TEXT NOT NULL,
  build_id TEXT,
  profile TEXT,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  redeemed_at INTEGER,
  ended_at INTEGER
);
CREATE INDEX IF NOT EXISTS play_sessions_by_game ON play_sessions (game_id, account_id);
)sql");
}

} // namespace cvn::service
