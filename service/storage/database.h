#pragma once
// The service's store, behind one interface with two implementations: SQLite (one file
// in the data folder, one instance) and PostgreSQL (one database shared by several
// instances). Callers write one SQL text for both: parameters are "?1", "?2", ... and
// every value goes in through them; nothing from outside ever becomes part of SQL text.
// The text keeps to what both databases read alike (ON CONFLICT, RETURNING, COALESCE,
// CASE; no boolean-valued result columns, no INSERT OR ...).
//
// A caller holds lock() around every use, or readLock() around work that only reads:
// SQLite has one writing connection, which the request threads take in turn, and lends
// each reading thread a read-only connection of its own (in WAL mode readers never wait
// for the writer); PostgreSQL lends each thread a connection of a small pool for as
// long as it holds either lock (nested locks of one thread share it). Across processes, SQLite meets other writers through WAL mode and a busy
// time-out (its write transaction excludes every other writer); PostgreSQL through
// row locks (queryForUpdate) taken inside a transaction.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace cvn::service {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached now (its server is down or the connection was lost).
// Requests that meet it answer 503; the next use of the store connects again.
class DatabaseUnavailable : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A value bound to a parameter: text, integer, real, or SQL NULL.
using SqlValue = std::variant<std::nullptr_t, std::string_view, std::int64_t, double>;

inline SqlValue sqlText(const std::optional<std::string>& text)
{
    return text ? SqlValue(std::string_view(*text)) : SqlValue(nullptr);
}
inline SqlValue sqlInteger(const std::optional<std::int64_t>& value)
{
    return value ? SqlValue(*value) : SqlValue(nullptr);
}

// One prepared statement of one of the implementations.
class StatementEngine {
public:
    virtual ~StatementEngine() = default;
    virtual void bind(int index, const SqlValue& value) = 0;
    virtual bool step() = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
};

class Statement {
public:
    explicit Statement(std::unique_ptr<StatementEngine> engine) : m_engine(std::move(engine)) {}

    // Parameters are numbered from 1, as in "?1".
    Statement& bind(int index, const SqlValue& value)
    {
        m_engine->bind(index, value);
        return *this;
    }
    // Advances to the next row: true while a row is there. Throws on failure.
    bool step() { return m_engine->step(); }

    bool isNull(int column) const { return m_engine->isNull(column); }
    std::string text(int column) const { return m_engine->text(column); }
    std::optional<std::string> optionalText(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional(text(column));
    }
    std::int64_t integer(int column) const { return m_engine->integer(column); }
    std::optional<std::int64_t> optionalInteger(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional(integer(column));
    }
    double real(int column) const { return m_engine->real(column); }

private:
    std::unique_ptr<StatementEngine> m_engine;
};

class Database {
public:
    virtual ~Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A connection held by the calling thread while the lease lives; a thread's nested
    // leases share one connection, so that one operation may call another.
    class Lease {
    public:
        enum class Access { write, read };
        Lease(Database& db, Access access) : m_db(&db), m_access(access)
        {
            access == Access::read ? db.acquireReader() : db.acquire();
        }
        ~Lease()
        {
            if (m_db)
                m_access == Access::read ? m_db->releaseReader() : m_db->release();
        }
        Lease(Lease&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)), m_access(other.m_access) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;

    private:
        Database* m_db;
        Access m_access;
    };

    // Held around every use of the store (statements included) by every caller.
    [[nodiscard]] Lease lock() { return Lease(*this, Lease::Access::write); }
    // Held instead of lock() around work that only reads. Inside a lock() of the same
    // thread it is that lock's connection, so a transaction reads its own writes;
    // otherwise each statement sees what was committed when it began.
    [[nodiscard]] Lease readLock() { return Lease(*this, Lease::Access::read); }

    // A prepared statement with its parameters bound in order (?1, ?2, ...).
    template <typename... Values>
    Statement query(std::string_view sql, const Values&... values)
    {
        Statement statement(prepare(sql));
        int index = 0;
        (statement.bind(++index, SqlValue(values)), ...);
        return statement;
    }

    // A SELECT whose rows stay locked against other transactions' queryForUpdate until
    // the transaction ends (PostgreSQL: FOR NO KEY UPDATE). Under SQLite the write transaction
    // already excludes every other writer.
    template <typename... Values>
    Statement queryForUpdate(std::string_view sql, const Values&... values)
    {
        return query(std::string(sql) + rowLockClause(), values...);
    }

    // A SELECT whose rows stay locked until the transaction ends against other
    // transactions' queryForUpdate, but not against each other's queryForShare
    // (PostgreSQL: FOR SHARE). Under SQLite the write transaction excludes every other
    // writer.
    template <typename... Values>
    Statement queryForShare(std::string_view sql, const Values&... values)
    {
        return query(std::string(sql) + sharedRowLockClause(), values...);
    }

    // Runs an INSERT into a table with an "id" the database numbers; answers that id.
    template <typename... Values>
    std::int64_t insert(std::string_view sql, const Values&... values)
    {
        const Lease lease = lock();
        Statement statement = query(std::string(sql) + " RETURNING id", values...);
        if (!statement.step())
            throw DatabaseError("insert: no row was made");
        return statement.integer(0);
    }

    // Runs a statement that answers no rows; answers the number of changed rows.
    template <typename... Values>
    int run(std::string_view sql, const Values&... values)
    {
        const Lease lease = lock(); // changes() is of this thread's connection
        query(sql, values...).step();
        return changes();
    }

    // Scripts of several statements without parameters (fixed text only).
    virtual void runScript(const char* sql) = 0;
    // Table definitions written in SQLite's type names (INTEGER, REAL, TEXT, and
    // INTEGER PRIMARY KEY for a key the database numbers); each implementation maps
    // them to its own, so both stores have the same tables.
    virtual void runSchemaScript(std::string_view ddl) = 0;
    virtual bool hasTable(std::string_view name) = 0;
    // Inside a transaction: waits until no other process is changing the schema (or
    // seeding the demo data), and keeps others waiting until the transaction ends.
    virtual void lockSchema() = 0;

    // Rows changed by the last statement.
    virtual int changes() const = 0;

    // BEGIN ... COMMIT (SQLite: BEGIN IMMEDIATE), rolled back when the scope ends
    // without commit(). A transaction opened inside another is a savepoint of it, so
    // operations that keep their own transaction can be grouped into one.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& m_db;
        Lease m_lease;
        bool m_nested = false;
        bool m_done = false;
    };

protected:
    Database() = default;
    virtual std::unique_ptr<StatementEngine> prepare(std::string_view sql) = 0;
    virtual const char* rowLockClause() const = 0;
    virtual const char* sharedRowLockClause() const = 0;
    virtual const char* beginTransaction() const = 0;
    // Taking and giving back the calling thread's connection (Lease).
    virtual void acquire() = 0;
    virtual void release() = 0;
    // The same for a read lease; a store whose connections all write lends one of them.
    virtual void acquireReader() { acquire(); }
    virtual void releaseReader() { release(); }
    // The open transactions (and savepoints) of the calling thread's connection.
    virtual int& transactionDepth() = 0;
    bool inTransaction() { return transactionDepth() > 0; }
};

} // namespace cvn::service
