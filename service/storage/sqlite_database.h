#pragma once
// The embedded store: one SQLite file in the data folder (WAL mode, 5 s busy time-out,
// foreign keys on), for one service instance and the admin command beside it.

#include <filesystem>
#include <mutex>

#include "service/storage/database.h"

struct sqlite3;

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
    const char* beginTransaction() const override { return "BEGIN IMMEDIATE"; }
    void acquire() override { m_mutex.lock(); }
    void release() override { m_mutex.unlock(); }
    int& transactionDepth() override { return m_transactionDepth; }

private:
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    int m_transactionDepth = 0; // guarded by m_mutex
};

} // namespace cvn::service
