#pragma once
// The embedded store: one SQLite file in the data folder (WAL mode, 5 s busy time-out,
// foreign keys on), for one service instance and the admin command beside it.
//
// One writing connection, which lock() hands to one thread at a time (BEGIN IMMEDIATE
// for a transaction), and read-only connections for readLock(), one per reading thread
// at a time, opened as the readers need them: in WAL mode a reader sees the last commit
// and never waits for the writer, so reads do not queue behind each other or behind
// writes.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/storage/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cvn::service {

class SqliteDatabase final : public Database {
public:
    // Opens (creating, mode 0600) the file.
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase() override;

    void runScript(const char* sql) override;
    void runSchemaScript(std::string_view ddl) override;
    bool hasTable(std::string_view name) override;
    void lockSchema() override {}
    int changes() const override;

protected:
    std::unique_ptr<StatementEngine> prepare(std::string_view sql) override;
    const char* rowLockClause() const override { return ""; }
    const char* sharedRowLockClause() const override { return ""; }
    const char* beginTransaction() const override { return "BEGIN IMMEDIATE"; }
    void acquire() override;
    void release() override;
    void acquireReader() override;
    void releaseReader() override;
    int& transactionDepth() override { return m_transactionDepth; }

private:
    // A connection with the statements it has compiled, by their text: a request's
    // statements are compiled once per connection, not once per request. Used by the
    // one thread that holds it.
    struct Connection {
        explicit Connection(sqlite3* h) : handle(h) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        std::unique_ptr<StatementEngine> statement(std::string_view sql);

        struct Cached {
            sqlite3_stmt* statement;
            bool taken;
        };
        struct TextHash : std::hash<std::string_view> {
            using is_transparent = void;
        };
        sqlite3* handle;
        std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> statements;
    };
    // What the calling thread holds: writer leases, and a reader with its leases.
    struct Held {
        int writerLeases = 0;
        Connection* reader = nullptr;
        int readerLeases = 0;
    };

    static std::unique_ptr<Connection> open(const std::filesystem::path& file, int flags);
    // The connection the calling thread's statements run on: the writer while it holds
    // it, else its reader.
    Connection& current();

    std::filesystem::path m_file;
    std::unique_ptr<Connection> m_writer;
    std::recursive_mutex m_writerMutex;
    int m_transactionDepth = 0; // guarded by m_writerMutex

    std::mutex m_heldMutex;
    std::unordered_map<std::thread::id, Held> m_held;  // guarded by m_heldMutex
    std::vector<std::unique_ptr<Connection>> m_readers; // guarded by m_heldMutex
    std::vector<Connection*> m_freeReaders;             // guarded by m_heldMutex
};

} // namespace cvn::service
