#include "service/storage/schema_versions.h"

namespace cvn::service {

const std::vector<SchemaVersion>& schemaVersions()
{
    // Times are whole seconds since 1970 UTC unless a column says otherwise; a NULL ban
    // end means permanent; a NULL account on a notice or notification means every
    // account. A play session is issued with a token (only its SHA-256 is kept) that
    // lives until expires_at; a game server redeems it once (redeemed_at) and ends it
    // when the player leaves (ended_at); device_hash is the SHA-256 of the fingerprint
    // it was issued to.
    //
    // Version 1 is the schema of the stores made before versions were kept: "IF NOT
    // EXISTS" adopts such a store as it is.
    static const std::vector<SchemaVersion> versions{
        {1,
         "accounts, the catalogue, account feeds, builds and play sessions",
         {"meta", "accounts", "sign_in_failures", "refresh_tokens", "games", "missions", "mission_progress",
          "game_bans", "invites", "last_played", "notices", "notice_deliveries", "notifications",
          "notification_reads", "launcher_offer", "builds", "diagnostics", "game_capacity", "game_server_secrets",
          "play_sessions"},
         R"sql(
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  email_verified INTEGER NOT NULL DEFAULT 0,
  banned INTEGER NOT NULL DEFAULT 0,
  ban_reason TEXT,
  ban_until INTEGER,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sign_in_failures (
  email TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sign_in_failures_by_email ON sign_in_failures (email, at);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS games (
  id TEXT PRIMARY KEY,
  position INTEGER NOT NULL,
  title TEXT NOT NULL,
  genre TEXT NOT NULL,
  availability TEXT NOT NULL DEFAULT 'live',
  version TEXT NOT NULL,
  size_gb REAL NOT NULL,
  access TEXT NOT NULL DEFAULT 'open',
  online_base INTEGER NOT NULL DEFAULT 0,
  build_id TEXT,
  details TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS missions (
  id INTEGER PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  title TEXT NOT NULL,
  goal INTEGER NOT NULL,
  reward TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS mission_progress (
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  mission_id INTEGER NOT NULL REFERENCES missions (id) ON DELETE CASCADE,
  progress INTEGER NOT NULL DEFAULT 0,
  claimed INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (account_id, mission_id)
);
CREATE TABLE IF NOT EXISTS game_bans (
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  reason TEXT,
  until INTEGER,
  PRIMARY KEY (account_id, game_id)
);
CREATE TABLE IF NOT EXISTS invites (
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  PRIMARY KEY (account_id, game_id)
);
CREATE TABLE IF NOT EXISTS last_played (
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  at INTEGER NOT NULL,
  PRIMARY KEY (account_id, game_id)
);
CREATE TABLE IF NOT EXISTS notices (
  id INTEGER PRIMARY KEY,
  account_id INTEGER REFERENCES accounts (id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  message TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS notice_deliveries (
  notice_id INTEGER NOT NULL REFERENCES notices (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  delivered_at INTEGER NOT NULL,
  PRIMARY KEY (notice_id, account_id)
);
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY,
  account_id INTEGER REFERENCES accounts (id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS notification_reads (
  notification_id INTEGER NOT NULL REFERENCES notifications (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  PRIMARY KEY (notification_id, account_id)
);
CREATE TABLE IF NOT EXISTS launcher_offer (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  version TEXT NOT NULL,
  url TEXT,
  mandatory INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  installer_url TEXT,
  installer_sha256 TEXT,
  installer_size INTEGER,
  installer_sig TEXT
);
CREATE TABLE IF NOT EXISTS builds (
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  version TEXT NOT NULL,
  build_id TEXT NOT NULL,
  manifest TEXT NOT NULL,
  signature TEXT NOT NULL,
  total_bytes INTEGER NOT NULL,
  published_at INTEGER NOT NULL,
  PRIMARY KEY (game_id, version)
);
CREATE TABLE IF NOT EXISTS diagnostics (
  id INTEGER PRIMARY KEY,
  account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL,
  received_at INTEGER NOT NULL,
  body TEXT NOT NULL
);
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
)sql"},
        // What several instances must agree on: the replay cache of signed requests
        // (a nonce is remembered until forget_after), access sessions (keyed by the
        // SHA-256 of the access token; their keys sealed with the service's key,
        // times in nanoseconds), the waiting lines of full games (in order of id), and
        // one row per e-mail that sign-in attempts lock while they count.
        {2,
         "state shared by several instances",
         {"request_nonces", "access_sessions", "play_queue", "sign_in_locks"},
         R"sql(
CREATE TABLE request_nonces (
  nonce TEXT PRIMARY KEY,
  forget_after INTEGER NOT NULL
);
CREATE INDEX request_nonces_by_age ON request_nonces (forget_after);
CREATE TABLE access_sessions (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  sealed_keys TEXT NOT NULL,
  refresh_token_hash TEXT NOT NULL,
  issued_at_ns INTEGER NOT NULL,
  expires_at_ns INTEGER NOT NULL
);
CREATE INDEX access_sessions_by_refresh_token ON access_sessions (refresh_token_hash);
CREATE INDEX access_sessions_by_age ON access_sessions (expires_at_ns);
CREATE TABLE play_queue (
  id INTEGER PRIMARY KEY,
  game_id TEXT NOT NULL REFERENCES games (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  last_poll INTEGER NOT NULL,
  admitted_at INTEGER,
  UNIQUE (game_id, account_id)
);
CREATE TABLE sign_in_locks (
  email TEXT PRIMARY KEY,
  last_at INTEGER NOT NULL
);
)sql"},
        // Sign-in attempts are numbered per e-mail (the lock row counts them), and a
        // failure keeps its attempt's number, so a right password takes back the
        // failures counted before it and no later ones. Failures recorded before have
        // number 0.
        {3,
         "sign-in attempts numbered per e-mail",
         {},
         R"sql(
ALTER TABLE sign_in_locks ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sign_in_failures ADD COLUMN attempt INTEGER NOT NULL DEFAULT 0;
)sql"},
    };
    return versions;
}

} // namespace cvn::service
