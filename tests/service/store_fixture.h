#pragma once
// The tests of the store run on both implementations: SQLite in a temporary folder and
// PostgreSQL in one throw-away cluster shared by the whole test program (started on
// first use), a fresh database for each test. open() gives another connection to the
// same store, as a second service instance has.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "service/storage/database.h"
#include "support/postgres_cluster.h"
#include "support/temp_dir.h"

namespace cvn::test {

enum class StoreKind { sqlite, postgres };

std::string storeName(const ::testing::TestParamInfo<StoreKind>& info);

// The cluster of the test program; fails the test when it cannot run.
PostgresCluster& sharedPostgresCluster();

class StoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override;

    // A new connection to this test's store, its schema not yet migrated.
    std::unique_ptr<service::Database> open() const;
    // A new connection with the schema brought up to date.
    std::unique_ptr<service::Database> openMigrated() const;

    TempDir m_dir;
    std::string m_connectionString; // PostgreSQL only
};

} // namespace cvn::test
