#pragma once
// A thin SQLite layer. Every statement is prepared and takes its values through bound
// parameters; nothing from outside ever becomes part of SQL text. One connection per
// Database, guarded by a mutex: the service's request threads take turns, and other
// processes (the admin command) meet it through WAL mode and a busy time-out.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace cvn::service {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    // Parameters are numbered from 1, as in "?1".
    Statement& bind(int index, const SqlValue& value);
    // Advances to the next row: true while a row is there. Throws on failure.
    bool step();

    bool isNull(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::int64_t integer(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    double real(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

class Database {
public:
    // Opens (creating) the file; WAL mode, 5 s busy time-out, foreign keys on.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Held around every use of the connection (statements included) by every caller;
    // recursive so that one operation may call another.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_mutex); }

    // A prepared statement with its parameters bound in order (?1, ?2, ...).
    template <typename... Values>
    Statement query(std::string_view sql, const Values&... values)
    {
        Statement statement(m_db, sql);
        int index = 0;
        (statement.bind(++index, SqlValue(values)), ...);
        return statement;
    }

    // Runs a statement that answers no rows; answers the number of changed rows.
    template <typename... Values>
    int run(std::string_view sql, const Values&... values)
    {
        query(sql, values...).step();
        return changes();
    }

    // Schema scripts of several statements without parameters (fixed text only).
    void runScript(const char* sql);

    std::int64_t lastInsertId() const;
    int changes() const;

    // BEGIN IMMEDIATE ... COMMIT, rolled back when the scope ends without commit().
    // A transaction opened inside another is a savepoint of it, so operations that
    // keep their own transaction can be grouped into one (the demo seed).
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& m_db;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_nested = false;
        bool m_done = false;
    };

private:
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    int m_transactionDepth = 0; // guarded by m_mutex
};

} // namespace cvn::service
