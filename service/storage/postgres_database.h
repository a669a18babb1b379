#pragma once
// The shared store: one PostgreSQL database that several service instances use at once
// (through libpq). The connection string is libpq's own ("postgresql://USER@HOST:PORT/DB"
// or "host=... dbname=..."), parsed by libpq; a password is best kept out of it, in
// PGPASSFILE or PGPASSWORD, since command lines are visible to other users. Messages
// name the server, database and user, never the connection string (it may hold the
// password).
//
// A lost connection (the server restarted or went away) is met with
// DatabaseUnavailable and connected again on the next use outside a transaction, so
// the service recovers without a restart. SQL text is the common dialect of
// database.h: "?N" parameters become "$N", values are sent as text with their types.

#include <string>

#include "service/storage/database.h"

struct pg_conn;

namespace cvn::service {

class PostgresDatabase final : public Database {
public:
    // Connects; throws DatabaseUnavailable when the server cannot be reached and
    // DatabaseError for a refused sign-in (a wrong password) or a malformed string.
    explicit PostgresDatabase(const std::string& connectionString);
    ~PostgresDatabase() override;

    void runScript(const char* sql) override;
    void runSchemaScript(std::string_view ddl) override;
    bool hasTable(std::string_view name) override;
    void lockSchema() override;
    int changes() const override { return m_changes; }

    // Used by the statements: the connection, connected again when it was lost and no
    // transaction is open. Throws DatabaseUnavailable when it cannot be had.
    pg_conn* connection();
    // Notes the outcome of a statement: rows changed, or a failure (a lost connection
    // becomes DatabaseUnavailable).
    void noteChanges(int changes) { m_changes = changes; }
    [[noreturn]] void fail(const std::string& what);

protected:
    std::unique_ptr<StatementEngine> prepare(std::string_view sql) override;
    // Not FOR UPDATE: that would also hold off the key-share locks of foreign-key
    // checks (a row that refers to the locked one), which need not wait.
    const char* rowLockClause() const override { return " FOR NO KEY UPDATE"; }
    const char* beginTransaction() const override { return "BEGIN"; }

private:
    std::string where() const;

    pg_conn* m_connection = nullptr;
    int m_changes = 0;
};

// "?N" parameters as PostgreSQL's "$N"; question marks inside quoted text stay.
std::string postgresParameters(std::string_view sql);
// Table definitions in SQLite's type names, in PostgreSQL's.
std::string postgresTypes(std::string_view ddl);

} // namespace cvn::service
