/*
 * Runs SQL on one SQLite file through one writing connection and a pool of read-only ones. A
 * thread first takes a lease on the writer or a reader; prepare then picks the connection from
 * what m_held records for that thread, and the connection hands out a cached compiled statement,
 * or a separate one if that is in use. Connections are opened without SQLite's own mutex, so the
 * leases are what keeps two threads off the same one.
 */
#include "service/storage/sqlite_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <mutex>

namespace cvn::service {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A statement of a connection's cache (taken marks it in use until it is given back,
// reset, with its parameters cleared) or, while the cached one is in use, one of its
// own.
class SqliteStatement final : public StatementEngine {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, bool* taken) : m_db(db), m_statement(statement), m_taken(taken)
    {
    }
    ~SqliteStatement() override
    {
        if (!m_taken) {
            sqlite3_finalize(m_statement);
            return;
        }
        // A statement left in mid-step keeps its read transaction open, and in WAL mode the
        // connection would go on seeing the old snapshot; the reset ends that before the flag
        // frees the statement for reuse.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        *m_taken = false;
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int index, const SqlValue& value) override;
    bool step() override;
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::string text(int column) const override;
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    bool* m_taken;
};

sqlite3_stmt* compile(sqlite3* db, std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        fail(db, "prepare");
    return statement;
}

// SQLite counts the memory it takes under one lock of the whole process by default,
// which every statement of every connection then queues on; nothing here reads the count.
void stopCountingMemory()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

void SqliteStatement::bind(int index, const SqlValue& value)
{
    int rc = SQLITE_OK;
    // Indexes start at 1, as in ?1. SQLITE_TRANSIENT makes SQLite copy the text, so the caller's
    // string may go before the statement is stepped.
    if (std::holds_alternative<std::nullptr_t>(value))
        rc = sqlite3_bind_null(m_statement, index);
    else if (const auto* text = std::get_if<std::string_view>(&value))
        rc = sqlite3_bind_text64(m_statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (const auto* integer = std::get_if<std::int64_t>(&value))
        rc = sqlite3_bind_int64(m_statement, index, *integer);
    else
        rc = sqlite3_bind_double(m_statement, index, std::get<double>(value));
    if (rc != SQLITE_OK)
        fail(m_db, "bind");
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

std::string SqliteStatement::text(int column) const
{
    // The text is fetched before its length: the call may convert the column to UTF-8, and the
    // byte count must be that of the result. NULL gives an empty string, which isNull tells apart.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return data ? std::string(data, std::size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
}

} // namespace

SqliteDatabase::Connection::~Connection()
{
    // sqlite3_close refuses with SQLITE_BUSY while a statement of the connection is left, so the
    // cached ones go first.
    for (const auto& [sql, cached] : statements)
        sqlite3_finalize(cached.statement);
    sqlite3_close(handle);
}

std::unique_ptr<StatementEngine> SqliteDatabase::Connection::statement(std::string_view sql)
{
    auto it = statements.find(sql);
    if (it == statements.end())
        it = statements.emplace(std::string(sql), Cached{compile(handle, sql), false}).first;
    if (it->second.taken) // the same text again while the first is still stepping
        return std::make_unique<SqliteStatement>(handle, compile(handle, sql), nullptr);
    it->second.taken = true;
    // The pointer to taken stays valid as the cache grows, since an unordered_map does not move
    // its elements on a rehash.
    return std::make_unique<SqliteStatement>(handle, it->second.statement, &it->second.taken);
}

std::unique_ptr<SqliteDatabase::Connection> SqliteDatabase::open(const std::filesystem::path& file, int flags)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
        sqlite3_close(handle);
        throw DatabaseError("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(handle, 5000);
    return std::make_unique<Connection>(handle);
}

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file) : m_file(file)
{
    // sqlite3_config has effect only before the library is initialised, which the first open does.
    stopCountingMemory();
    // The store holds password hashes: a new file is made readable by its owner only,
    // and SQLite gives its WAL and shared-memory files the same mode.
    if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    m_writer = open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // WAL mode is stored in the file and so holds for later readers too; foreign_keys is set per
    // connection, and only the writer changes rows.
    runScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::acquire()
{
    // The wait for the writer comes before m_heldMutex is taken; the other way round, a waiting
    // thread would hold up readers and the writer's own release.
    m_writerMutex.lock();
    const std::lock_guard guard(m_heldMutex);
    ++m_held[std::this_thread::get_id()].writerLeases;
}

void SqliteDatabase::release()
{
    {
        const std::lock_guard guard(m_heldMutex);
        const auto it = m_held.find(std::this_thread::get_id());
        // The mutex is recursive and the count follows it: after two acquires the first release
        // goes from 2 to 1 and keeps the entry, the second reaches 0 and drops it unless a reader
        // lease is left.
        if (--it->second.writerLeases == 0 && it->second.readerLeases == 0)
            m_held.erase(it);
    }
    m_writerMutex.unlock();
}

void SqliteDatabase::acquireReader()
{
    {
        const std::lock_guard guard(m_heldMutex);
        Held& held = m_held[std::this_thread::get_id()];
        if (held.readerLeases > 0) {
            ++held.readerLeases;
            return;
        }
        if (!m_freeReaders.empty()) {
            held.reader = m_freeReaders.back();
            m_freeReaders.pop_back();
            held.readerLeases = 1;
            return;
        }
    }
    // Opening reads the file's header: done outside the lock, so other readers go on.
    std::unique_ptr<Connection> reader;
    try {
        reader = open(m_file, SQLITE_OPEN_READONLY);
    } catch (...) {
        // The lookup above made an entry for this thread if it had none; it goes again unless
        // writer leases still need it.
        const std::lock_guard guard(m_heldMutex);
        if (const auto it = m_held.find(std::this_thread::get_id()); it->second.writerLeases == 0)
            m_held.erase(it);
        throw;
    }
    const std::lock_guard guard(m_heldMutex);
    Held& held = m_held[std::this_thread::get_id()];
    held.reader = reader.get();
    held.readerLeases = 1;
    m_readers.push_back(std::move(reader));
}

void SqliteDatabase::releaseReader()
{
    const std::lock_guard guard(m_heldMutex);
    const auto it = m_held.find(std::this_thread::get_id());
    if (--it->second.readerLeases > 0)
        return;
    // From here another thread may take this reader, so statements made on it must be gone by now.
    // The pointer is cleared because the entry stays if the thread also holds the writer.
    m_freeReaders.push_back(std::exchange(it->second.reader, nullptr));
    if (it->second.writerLeases == 0)
        m_held.erase(it);
}

SqliteDatabase::Connection& SqliteDatabase::current()
{
    const std::lock_guard guard(m_heldMutex);
    const auto it = m_held.find(std::this_thread::get_id());
    // A thread holding both leases gets the writer, so its reads see what it has written and not
    // yet committed.
    if (it != m_held.end() && it->second.writerLeases == 0 && it->second.reader)
        return *it->second.reader;
    return *m_writer;
}

std::unique_ptr<StatementEngine> SqliteDatabase::prepare(std::string_view sql) { return current().statement(sql); }

void SqliteDatabase::runScript(const char* sql)
{
    auto guard = lock();
    char* message = nullptr;
    if (sqlite3_exec(m_writer->handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError("script: " + text);
    }
}

void SqliteDatabase::runSchemaScript(std::string_view ddl) { runScript(std::string(ddl).c_str()); }

bool SqliteDatabase::hasTable(std::string_view name)
{
    auto guard = lock();
    // Under the writer lease the query runs on the writer, so a table made earlier in this
    // thread's open transaction is found.
    return query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", name).step();
}

// Counts the rows of the writer's last completed INSERT, UPDATE or DELETE; read it while the lease
// is still held, before another thread writes.
int SqliteDatabase::changes() const { return sqlite3_changes(m_writer->handle); }

} // namespace cvn::service
