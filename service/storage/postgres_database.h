#pragma once
// The shared store: one PostgreSQL database that several service instances use at once
// (through libpq). The connection string is libpq's own ("postgresql://USER@HOST:PORT/DB"
// or "host=... dbname=..."), parsed by libpq; a password is best kept out of it, in
// PGPASSFILE or PGPASSWORD, since command lines are visible to other users. Messages
// name the server, database and user, never the connection string (it may hold the
// password).
//
// A pool of at most kPoolSize connections, opened as the load needs them (outside the
// pool's lock: a slow connect holds up only its own request); each request thread
// holds one while it holds the store's lock, and gives up with DatabaseUnavailable when
// none comes free within a few seconds. A lost connection (the server restarted or
// went away) is met with DatabaseUnavailable and connected again on its next use
// outside a transaction, so the service recovers without a restart; so are a server
// that is starting up or full and a statement that ran into a time limit
// (postgres_errors.h). Every session gets a statement, lock and idle-in-transaction
// time-out and TCP keepalives unless the publisher's connection string sets them.
// SQL text is the common dialect of database.h: "?N" parameters become "$N", values
// are sent as text with their types.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/storage/database.h"

struct pg_conn;
struct pg_result;

namespace cvn::service {

class PostgresDatabase final : public Database {
public:
    // Half the request threads: with eight, signed calls waited for a connection more
    // than for the database; sixteen per instance leaves room for six instances under
    // PostgreSQL's default max_connections of 100.
    static constexpr std::size_t kPoolSize = 16;

    // Connects; throws DatabaseUnavailable when the server cannot be reached and
    // DatabaseError for a refused sign-in (a wrong password) or a malformed string.
    explicit PostgresDatabase(const std::string& connectionString);
    ~PostgresDatabase() override;

    void runScript(const char* sql) override;
    void runSchemaScript(std::string_view ddl) override;
    bool hasTable(std::string_view name) override;
    void lockSchema() override;
    int changes() const override;

    // Used by the statements: the calling thread's connection, connected again when it
    // was lost and no transaction is open. Throws DatabaseUnavailable when it cannot be
    // had.
    pg_conn* connection();
    // Notes the rows a statement changed.
    void noteChanges(int changes);
    // The name of sql prepared on the calling thread's connection (prepared now on its
    // first use there): the server parses and plans each statement once per connection.
    const std::string& prepared(const std::string& sql, const std::vector<unsigned int>& types);
    // Throws for a failed statement: DatabaseUnavailable when the connection was lost
    // or the error means "try again", DatabaseError for any other.
    [[noreturn]] void fail(const std::string& what, const pg_result* result);

protected:
    std::unique_ptr<StatementEngine> prepare(std::string_view sql) override;
    // Not FOR UPDATE: that would also hold off the key-share locks of foreign-key
    // checks (a row that refers to the locked one), which need not wait.
    const char* rowLockClause() const override { return " FOR NO KEY UPDATE"; }
    const char* sharedRowLockClause() const override { return " FOR SHARE"; }
    const char* beginTransaction() const override { return "BEGIN"; }
    void acquire() override;
    void release() override;
    int& transactionDepth() override;

private:
    struct Connection {
        pg_conn* handle = nullptr;
        int transactionDepth = 0;
        int changes = 0;
        std::unordered_map<std::string, std::string> prepared; // SQL text -> statement name
    };
    struct Held {
        Connection* connection = nullptr;
        int leases = 0;
    };

    enum class Opening { atStart, whileServing };
    // Opens one more connection and starts its session; throws as the constructor says
    // at start, and DatabaseUnavailable for every failure once serving.
    std::unique_ptr<Connection> connect(Opening opening);
    // Quiet notices and the session's time limits; throws DatabaseUnavailable.
    void startSession(Connection& connection);
    // Opens a connection for the calling thread in a free slot of the pool; guard is
    // let go while it connects.
    Connection* openConnection(std::unique_lock<std::mutex>& guard);
    // The calling thread's connection (it holds a lease).
    Connection& current() const;
    static std::string where(pg_conn* handle);

    std::string m_connectionString;
    mutable std::mutex m_poolMutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<Connection>> m_pool; // guarded by m_poolMutex
    std::size_t m_opening = 0;                        // slots being connected; guarded by m_poolMutex
    std::vector<Connection*> m_free;                 // guarded by m_poolMutex
    std::unordered_map<std::thread::id, Held> m_held; // guarded by m_poolMutex
};

// "?N" parameters as PostgreSQL's "$N"; question marks inside quoted text stay.
std::string postgresParameters(std::string_view sql);
// Table definitions in SQLite's type names, in PostgreSQL's.
std::string postgresTypes(std::string_view ddl);

} // namespace cvn::service
