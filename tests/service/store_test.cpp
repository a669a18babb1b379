// The store on both implementations: the schema's versions and the refusals of a store
// the service cannot trust, and the state that several instances share through it (the
// replay cache, access sessions), seen from two connections as two instances see it.
#include <gtest/gtest.h>

#include "service/accounts/nonce_cache.h"
#include "service/accounts/session_table.h"
#include "service/storage/migrations.h"
#include "service/storage/schema_versions.h"
#include "store_fixture.h"

namespace cvn::test {
namespace {

using service::Database;
using service::NonceCache;
using service::SchemaError;
using service::SessionTable;

int recordedVersion(Database& db)
{
    auto row = db.query("SELECT MAX(version) FROM schema_migrations");
    row.step();
    return int(row.integer(0));
}

std::string refusalOf(Database& db)
{
    try {
        service::migrateSchema(db, 1'800'000'000);
    } catch (const SchemaError& e) {
        return e.what();
    }
    return "";
}

TEST_P(StoreTest, MigrationBringsAStoreToTheNewestVersionOnce)
{
    auto db = openMigrated();
    service::migrateSchema(*open(), 1'800'000'100); // a second instance starting: nothing to do
    EXPECT_EQ(recordedVersion(*db), service::latestSchemaVersion());
    auto applied = db->query("SELECT COUNT(*) FROM schema_migrations");
    applied.step();
    EXPECT_EQ(applied.integer(0), std::int64_t(service::schemaVersions().size()));
    for (const auto& version : service::schemaVersions())
        for (const auto table : version.tables)
            EXPECT_TRUE(db->hasTable(table)) << table;
}

TEST_P(StoreTest, RefusesAStoreItCannotTrust)
{
    struct Case {
        const char* damage;
        const char* mend;
        const char* refusal;
    };
    const Case cases[] = {
        {"INSERT INTO schema_migrations (version, applied_at) VALUES (99, 0)",
         "DELETE FROM schema_migrations WHERE version = 99", "schema is version 99, newer than this cvn-service knows"},
        {"DROP TABLE play_queue",
         "CREATE TABLE play_queue (id INTEGER PRIMARY KEY, game_id TEXT NOT NULL, account_id INTEGER NOT NULL, "
         "last_poll INTEGER NOT NULL, admitted_at INTEGER, UNIQUE (game_id, account_id))",
         "table play_queue of version 2 is missing"},
    };
    auto db = openMigrated();
    for (const Case& c : cases) {
        db->runSchemaScript(c.damage);
        EXPECT_NE(refusalOf(*open()).find(c.refusal), std::string::npos) << c.damage << ": " << refusalOf(*open());
        db->runSchemaScript(c.mend);
        EXPECT_EQ(refusalOf(*open()), "") << c.mend;
    }
}

TEST_P(StoreTest, AnInterruptedMigrationLeavesTheStoreAsItWas)
{
    auto db = openMigrated();
    // A store of version 1 where version 2 cannot finish: its last table's name is taken.
    db->runScript("DELETE FROM schema_migrations WHERE version = 2");
    for (const auto table : service::schemaVersions().at(1).tables)
        db->runScript(("DROP TABLE " + std::string(table)).c_str());
    db->runScript("CREATE VIEW sign_in_locks AS SELECT 1 AS taken");

    const std::string refusal = refusalOf(*open());
    EXPECT_NE(refusal.find("migrating the store to schema version 2"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
    EXPECT_EQ(recordedVersion(*db), 1);
    EXPECT_FALSE(db->hasTable("request_nonces")); // made before the failure, rolled back with it

    db->runScript("DROP VIEW sign_in_locks");
    EXPECT_EQ(refusalOf(*open()), "");
    EXPECT_EQ(recordedVersion(*db), 2);
}

TEST_P(StoreTest, ReplayCacheIsSharedAndRemembersANonceUntilItsRequestLeavesTheWindow)
{
    auto first = openMigrated();
    auto second = open();
    NonceCache one(*first, 300);
    NonceCache other(*second, 300);
    EXPECT_TRUE(one.remember("n1", 1000, 1000));
    EXPECT_FALSE(other.remember("n1", 1000, 1300)); // replayed to the other instance
    EXPECT_FALSE(one.remember("n1", 1000, 1300));
    EXPECT_TRUE(other.remember("n2", 1290, 1300));
    // n1's request (sent at 1000) is stale from 1301 on: the nonce may be taken anew.
    EXPECT_TRUE(one.remember("n1", 1400, 1400));
    EXPECT_FALSE(other.remember("n1", 1400, 1401));
}

TEST_P(StoreTest, SessionsAreSharedWithTheirKeysSealed)
{
    auto first = openMigrated();
    auto second = open();
    const std::string key(32, 'k');
    SessionTable issuing(*first, key, std::chrono::seconds(3600));
    SessionTable checking(*second, key, std::chrono::seconds(3600));
    const service::TimePoint now = service::fromUnixSeconds(1'800'000'000) + std::chrono::milliseconds(250);

    const std::int64_t accountId = first->insert("INSERT INTO accounts (email, display_name, password_hash, created_at) "
                                                 "VALUES ('a@example.com', 'A', 'x', 0)");
    const auto issued = issuing.issue(accountId, "device-1", "refresh-hash", now);
    const auto found = checking.find(issued.accessToken, now + std::chrono::seconds(3599));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->accountId, accountId);
    EXPECT_EQ(found->signingKey, issued.signingKey);
    EXPECT_EQ(found->deviceFingerprint, "device-1");
    EXPECT_EQ(found->issued, now);
    EXPECT_FALSE(checking.find(issued.accessToken, now + std::chrono::seconds(3600)).has_value());
    EXPECT_FALSE(SessionTable(*second, std::string(32, 'o')).find(issued.accessToken, now).has_value());

    {
        auto stored = second->query("SELECT token_hash, sealed_keys FROM access_sessions");
        ASSERT_TRUE(stored.step());
        for (const std::string& column : {stored.text(0), stored.text(1)}) {
            EXPECT_EQ(column.find(issued.accessToken), std::string::npos);
            EXPECT_EQ(column.find(issued.signingKey), std::string::npos);
            EXPECT_EQ(column.find(issued.encryptionKeyBase64), std::string::npos);
        }
    }

    checking.endFromRefreshToken("refresh-hash");
    EXPECT_FALSE(issuing.find(issued.accessToken, now).has_value());
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), storeName);

} // namespace
} // namespace cvn::test
