/*
 * Creates the tables in a single script and then hands the same database on for the play tables.
 * Each statement carries IF NOT EXISTS, so running it against a filled database leaves the rows
 * alone. For the same reason a column added to a statement here does not reach a table that
 * already exists; that needs a separate change to the stored table. Most tables hang off accounts
 * or games through foreign keys, and those two are declared before the tables that refer to them.
 */
#include "service/schema.h"

#include "service/database.h"
#include "service/play_schema.h"

namespace cvn::service {

// Pair keys such as (account_id, game_id) allow one row per pair, so a writer has to update or
// replace an existing row rather than add a second. The CHECK on launcher_offer limits it to a
// single row with id 1. sign_in_failures has no reference to accounts because attempts are counted
// for e-mails that have no account too, and its index serves the lookup by e-mail, newest first.
// Deleting an account is declared to take its dependent rows along, except diagnostics, which stay
// with a NULL account. refresh_tokens is keyed by hash; the token itself is not stored.
void createSchema(Database& db)
{
    // Times are whole seconds since 1970 UTC; a NULL ban end means permanent; a NULL
    // account on a notice or notification means every account.
    db.runScript(R"sql(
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
)sql");
    // Run last, so one call to this function sets up both groups of tables.
    createPlaySchema(db);
}

} // namespace cvn::service
