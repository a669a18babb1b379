#include "service/storage/postgres_database.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <libpq-fe.h>

#include "service/storage/postgres_errors.h"

namespace cvn::service {
namespace {

// PostgreSQL's type numbers of the parameters we send; text goes untyped, so the
// server takes the type the statement needs there.
constexpr Oid kInt8 = 20;
constexpr Oid kFloat8 = 701;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// How long a request waits for a connection of the pool when every one is taken,
// before it answers "try again".
constexpr auto kPoolWait = std::chrono::seconds(3);

// Connection keywords given before the publisher's connection string, which overrides
// each one it names. Keepalives find a server that vanished without closing the
// connection (a host that went down, a dropped route) in about a minute, not hours.
constexpr const char* kConnectionDefaults[][2] = {
    {"connect_timeout", "5"},     {"application_name", "cvn-service"}, {"keepalives", "1"},
    {"keepalives_idle", "30"},    {"keepalives_interval", "10"},       {"keepalives_count", "3"},
};

// Every session's start: quiet notices, and time limits so that a stuck statement, a
// lock held elsewhere or a transaction left open cannot hold a request thread or a
// row for long. A limit the publisher set (in the connection string's options, for the
// role or the database, in the server's configuration) is not "default" and stays.
constexpr const char* kSessionStart = "SET client_min_messages = warning; "
                                      "SELECT set_config(name, CASE name WHEN 'statement_timeout' THEN '10s' "
                                      "WHEN 'lock_timeout' THEN '5s' ELSE '30s' END, false) FROM pg_settings "
                                      "WHERE source = 'default' AND name IN ('statement_timeout', 'lock_timeout', "
                                      "'idle_in_transaction_session_timeout')";

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

class PostgresStatement final : public StatementEngine {
public:
    PostgresStatement(PostgresDatabase& db, std::string_view sql) : m_db(db), m_sql(postgresParameters(sql)) {}

    void bind(int index, const SqlValue& value) override
    {
        if (index < 1)
            throw DatabaseError("bind: parameters are numbered from 1");
        const auto at = std::size_t(index - 1);
        if (m_values.size() <= at) {
            m_values.resize(at + 1);
            m_types.resize(at + 1, 0);
        }
        if (std::holds_alternative<std::nullptr_t>(value)) {
            m_values[at].reset();
            m_types[at] = 0;
        } else if (const auto* text = std::get_if<std::string_view>(&value)) {
            m_values[at] = std::string(*text);
            m_types[at] = 0;
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            m_values[at] = std::to_string(*integer);
            m_types[at] = kInt8;
        } else {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.17g", std::get<double>(value));
            m_values[at] = std::string(digits);
            m_types[at] = kFloat8;
        }
    }

    bool step() override
    {
        if (!m_result) {
            execute();
            m_row = 0;
        } else {
            ++m_row;
        }
        return m_row < PQntuples(m_result.get());
    }

    bool isNull(int column) const override { return PQgetisnull(m_result.get(), m_row, column) == 1; }

    std::string text(int column) const override
    {
        return std::string(PQgetvalue(m_result.get(), m_row, column),
                           std::size_t(PQgetlength(m_result.get(), m_row, column)));
    }

    std::int64_t integer(int column) const override
    {
        const std::string value = text(column);
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size())
            throw DatabaseError("column " + std::to_string(column) + " is not an integer");
        return number;
    }

    double real(int column) const override
    {
        const std::string value = text(column);
        double number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size())
            throw DatabaseError("column " + std::to_string(column) + " is not a number");
        return number;
    }

private:
    void execute()
    {
        std::vector<const char*> values;
        for (const auto& value : m_values)
            values.push_back(value ? value->c_str() : nullptr);
        const Database::Lease lease = m_db.lock(); // the caller's, when it holds one
        pg_conn* connection = m_db.connection();
        const std::string& name = m_db.prepared(m_sql, m_types);
        m_result = Result(PQexecPrepared(connection, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0),
                          &PQclear);
        if (!m_result || !succeeded(m_result.get()))
            m_db.fail("statement", m_result.get());
        const char* changed = PQcmdTuples(m_result.get());
        m_db.noteChanges(*changed ? std::atoi(changed) : 0);
    }

    PostgresDatabase& m_db;
    std::string m_sql;
    std::vector<std::optional<std::string>> m_values;
    std::vector<Oid> m_types;
    Result m_result{nullptr, &PQclear};
    int m_row = 0;
};

bool isWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Replaces the whole word `word` by `replacement` throughout text.
std::string replaceWord(std::string text, std::string_view word, std::string_view replacement)
{
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        const bool starts = at == 0 || !isWordCharacter(text[at - 1]);
        const bool ends = at + word.size() == text.size() || !isWordCharacter(text[at + word.size()]);
        if (starts && ends) {
            text.replace(at, word.size(), replacement);
            at += replacement.size();
        } else {
            at += word.size();
        }
    }
    return text;
}

} // namespace

std::string postgresParameters(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size());
    bool quoted = false;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'')
            quoted = !quoted;
        const bool numbered = i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9';
        out += (c == '?' && !quoted && numbered) ? '$' : c;
    }
    return out;
}

std::string postgresTypes(std::string_view ddl)
{
    std::string text = replaceWord(std::string(ddl), "INTEGER PRIMARY KEY", "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    text = replaceWord(std::move(text), "INTEGER", "BIGINT");
    return replaceWord(std::move(text), "REAL", "DOUBLE PRECISION");
}

PostgresDatabase::PostgresDatabase(const std::string& connectionString) : m_connectionString(connectionString)
{
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connectionString.c_str(), &parseError);
    // libpq's own message may quote a part of the string, which may be the password.
    PQfreemem(parseError);
    if (!parsed)
        throw DatabaseError("--database is not a PostgreSQL connection string "
                            "(postgresql://USER@HOST:PORT/DATABASE)");
    PQconninfoFree(parsed);
    // The first connection now, so that a store that cannot be had stops the start.
    m_pool.push_back(connect(Opening::atStart));
    m_free.push_back(m_pool.back().get());
}

PostgresDatabase::~PostgresDatabase()
{
    for (const auto& connection : m_pool)
        PQfinish(connection->handle);
}

std::unique_ptr<PostgresDatabase::Connection> PostgresDatabase::connect(Opening opening)
{
    // Earlier keywords are defaults that the connection string may override.
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : kConnectionDefaults) {
        keywords.push_back(keyword);
        values.push_back(value);
    }
    keywords.insert(keywords.end(), {"dbname", nullptr});
    values.insert(values.end(), {m_connectionString.c_str(), nullptr});
    pg_conn* handle = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!handle)
        throw DatabaseUnavailable("cannot connect to PostgreSQL: out of memory");
    if (PQstatus(handle) != CONNECTION_OK) {
        const std::string message = "cannot connect to PostgreSQL " + where(handle) + ": " + PQerrorMessage(handle);
        // At start, a server that answered and refused (a wrong password, an unknown
        // database or user) is a setting to mend; one that did not answer may come back.
        // Once serving, the service did reach the server: whatever keeps one more
        // connection from it now (starting up, too many clients, restarting) may pass.
        const bool refused = opening == Opening::atStart
            && (PQconnectionNeedsPassword(handle) || PQconnectionUsedPassword(handle)
                || message.find("FATAL") != std::string::npos);
        PQfinish(handle);
        if (refused)
            throw DatabaseError(message);
        throw DatabaseUnavailable(message);
    }
    auto connection = std::make_unique<Connection>();
    connection->handle = handle;
    try {
        startSession(*connection);
    } catch (const DatabaseError&) {
        PQfinish(handle);
        throw;
    }
    return connection;
}

void PostgresDatabase::startSession(Connection& connection)
{
    // Several statements: PQexec answers the last one's result.
    const Result result(PQexec(connection.handle, kSessionStart), &PQclear);
    if (!result || !succeeded(result.get()))
        throw DatabaseUnavailable("cannot start a session with PostgreSQL " + where(connection.handle) + ": "
                                  + PQerrorMessage(connection.handle));
}

void PostgresDatabase::acquire()
{
    const auto thread = std::this_thread::get_id();
    std::unique_lock guard(m_poolMutex);
    if (const auto held = m_held.find(thread); held != m_held.end()) {
        ++held->second.leases;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kPoolWait;
    while (m_free.empty()) {
        if (m_pool.size() + m_opening < kPoolSize) {
            Connection* opened = openConnection(guard); // lets go of the lock meanwhile
            m_held[thread] = Held{opened, 1};
            return;
        }
        if (m_freed.wait_until(guard, deadline) == std::cv_status::timeout && m_free.empty()
            && m_pool.size() + m_opening >= kPoolSize)
            throw DatabaseUnavailable("all " + std::to_string(kPoolSize)
                                      + " connections to PostgreSQL stayed taken for "
                                      + std::to_string(kPoolWait.count()) + " s");
    }
    m_held[thread] = Held{m_free.back(), 1};
    m_free.pop_back();
}

PostgresDatabase::Connection* PostgresDatabase::openConnection(std::unique_lock<std::mutex>& guard)
{
    // The slot is taken under the lock and the connection opened outside it: opening
    // takes up to the connect time-out, while other threads give back and take
    // connections.
    ++m_opening;
    guard.unlock();
    std::unique_ptr<Connection> opened;
    try {
        opened = connect(Opening::whileServing);
    } catch (...) {
        guard.lock();
        --m_opening;
        m_freed.notify_one(); // the slot is free again for a waiting thread to open
        throw;
    }
    guard.lock();
    --m_opening;
    m_pool.push_back(std::move(opened));
    return m_pool.back().get();
}

void PostgresDatabase::release()
{
    {
        std::lock_guard guard(m_poolMutex);
        const auto held = m_held.find(std::this_thread::get_id());
        if (held == m_held.end() || --held->second.leases > 0)
            return;
        m_free.push_back(held->second.connection);
        m_held.erase(held);
    }
    m_freed.notify_one();
}

PostgresDatabase::Connection& PostgresDatabase::current() const
{
    std::lock_guard guard(m_poolMutex);
    const auto held = m_held.find(std::this_thread::get_id());
    if (held == m_held.end())
        throw DatabaseError("the store was used without its lock");
    return *held->second.connection;
}

int& PostgresDatabase::transactionDepth() { return current().transactionDepth; }

int PostgresDatabase::changes() const { return current().changes; }

void PostgresDatabase::noteChanges(int changes) { current().changes = changes; }

std::string PostgresDatabase::where(pg_conn* handle)
{
    const char* host = PQhost(handle);
    const char* port = PQport(handle);
    const char* name = PQdb(handle);
    const char* user = PQuser(handle);
    return "database \"" + std::string(name ? name : "") + "\" on " + (host && *host ? host : "the local socket") + ":"
        + (port ? port : "") + " as \"" + (user ? user : "") + "\"";
}

pg_conn* PostgresDatabase::connection()
{
    Connection& connection = current();
    if (PQstatus(connection.handle) != CONNECTION_OK) {
        // Inside a transaction the work so far is lost with the connection: the whole
        // request fails rather than going on outside a transaction.
        if (connection.transactionDepth > 0)
            throw DatabaseUnavailable("the connection to PostgreSQL was lost inside a transaction");
        PQreset(connection.handle);
        if (PQstatus(connection.handle) != CONNECTION_OK)
            throw DatabaseUnavailable("cannot reach PostgreSQL " + where(connection.handle) + ": "
                                      + PQerrorMessage(connection.handle));
        connection.prepared.clear(); // they went with the old session
        startSession(connection);
    }
    return connection.handle;
}

const std::string& PostgresDatabase::prepared(const std::string& sql, const std::vector<Oid>& types)
{
    Connection& connection = current();
    if (const auto known = connection.prepared.find(sql); known != connection.prepared.end())
        return known->second;
    // The types of the first use; a later NULL or text value is read as that type.
    const std::string name = "s" + std::to_string(connection.prepared.size());
    const Result result(PQprepare(connection.handle, name.c_str(), sql.c_str(), int(types.size()), types.data()),
                        &PQclear);
    if (!result || !succeeded(result.get()))
        fail("prepare", result.get());
    return connection.prepared.emplace(sql, name).first->second;
}

void PostgresDatabase::fail(const std::string& what, const pg_result* result)
{
    pg_conn* handle = current().handle;
    const std::string message = what + ": " + (result ? PQresultErrorMessage(result) : PQerrorMessage(handle));
    const char* sqlstate = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (PQstatus(handle) != CONNECTION_OK || meansTryAgain(sqlstate ? sqlstate : ""))
        throw DatabaseUnavailable(message);
    throw DatabaseError(message);
}

std::unique_ptr<StatementEngine> PostgresDatabase::prepare(std::string_view sql)
{
    return std::make_unique<PostgresStatement>(*this, sql);
}

void PostgresDatabase::runScript(const char* sql)
{
    auto guard = lock();
    const Result result(PQexec(connection(), sql), &PQclear);
    if (!result || !succeeded(result.get()))
        fail("script", result.get());
}

void PostgresDatabase::runSchemaScript(std::string_view ddl) { runScript(postgresTypes(ddl).c_str()); }

bool PostgresDatabase::hasTable(std::string_view name)
{
    auto guard = lock();
    return query("SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = ?1",
                 name)
        .step();
}

void PostgresDatabase::lockSchema()
{
    // Instances starting together take turns at the migrations: a lock of the whole
    // database, held until the transaction ends. The migrations may wait for another
    // instance's and take long themselves: no time limits for this transaction.
    runScript("SET LOCAL lock_timeout = 0; SET LOCAL statement_timeout = 0; SELECT pg_advisory_xact_lock(7493021)");
}

} // namespace cvn::service
