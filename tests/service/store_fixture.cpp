/*
 * Gives each store test an empty store of the parameter's kind and opens connections to it. For
 * PostgreSQL, SetUp must first create a database and keep its connection string. For SQLite, every
 * open() names the same file in the test's folder, so two connections share one store.
 */
#include "store_fixture.h"

#include <atomic>

#include "service/storage/migrations.h"
#include "service/storage/postgres_database.h"
#include "service/storage/sqlite_database.h"

namespace cvn::test {

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::sqlite ? "Sqlite" : "Postgres";
}

PostgresCluster& sharedPostgresCluster()
{
    static PostgresCluster cluster;
    return cluster;
}

void StoreTest::SetUp()
{
    if (GetParam() != StoreKind::postgres)
        return;
    PostgresCluster& cluster = sharedPostgresCluster();
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    // Counts across tests, which share one cluster, so the names run store_1, store_2 and do not
    // collide.
    static std::atomic<int> made{0};
    m_connectionString = cluster.createDatabase("store_" + std::to_string(++made));
    ASSERT_FALSE(m_connectionString.empty()) << cluster.failure();
}

std::unique_ptr<service::Database> StoreTest::open() const
{
    if (GetParam() == StoreKind::sqlite)
        return std::make_unique<service::SqliteDatabase>(m_dir / "service.db");
    return std::make_unique<service::PostgresDatabase>(m_connectionString);
}

std::unique_ptr<service::Database> StoreTest::openMigrated() const
{
    auto db = open();
    service::migrateSchema(*db, 1'800'000'000);
    return db;
}

} // namespace cvn::test
