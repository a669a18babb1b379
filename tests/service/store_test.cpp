// The store on both implementations: the schema's versions and the refusals of a store
// the service cannot trust, and the state that several instances share through it (the
// replay cache, access sessions), seen from two connections as two instances see it;
// and PostgreSQL's own failures: a server that refuses, is not there, or goes away
// (stopped, restarting, full) and comes back.
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "service/accounts/nonce_cache.h"
#include "service/accounts/session_table.h"
#include "service/play/game_capacity.h"
#include "process_runner.h"
#include "service/storage/migrations.h"
#include "service/storage/postgres_database.h"
#include "service/storage/schema_versions.h"
#include "store_fixture.h"
#include "support/nginx_process.h"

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

std::int64_t accountsSeen(Database& db)
{
    auto guard = db.readLock();
    auto row = db.query("SELECT COUNT(*) FROM accounts");
    row.step();
    return row.integer(0);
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
    db->runScript("DELETE FROM schema_migrations WHERE version >= 2");
    for (const auto table : service::schemaVersions().at(1).tables)
        db->runScript(("DROP TABLE " + std::string(table)).c_str());
    db->runScript("ALTER TABLE sign_in_failures DROP COLUMN attempt");
    db->runScript("CREATE VIEW sign_in_locks AS SELECT 1 AS taken");

    const std::string refusal = refusalOf(*open());
    EXPECT_NE(refusal.find("migrating the store to schema version 2"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("nothing was changed"), std::string::npos) << refusal;
    EXPECT_EQ(recordedVersion(*db), 1);
    EXPECT_FALSE(db->hasTable("request_nonces")); // made before the failure, rolled back with it

    db->runScript("DROP VIEW sign_in_locks");
    EXPECT_EQ(refusalOf(*open()), "");
    EXPECT_EQ(recordedVersion(*db), service::latestSchemaVersion());
}

// The request threads of one instance read beside a write transaction that another of
// them holds open: a read neither waits for it nor sees its writes before they are
// committed, while the transaction itself reads its own.
TEST_P(StoreTest, ReadsGoOnBesideAnOpenWriteTransactionAndSeeOnlyWhatWasCommitted)
{
    auto db = openMigrated();
    Database::Transaction transaction(*db);
    db->run("INSERT INTO accounts (email, display_name, password_hash, created_at) VALUES ('a@example.com', 'A', 'x', 0)");
    EXPECT_EQ(accountsSeen(*db), 1);

    auto beside = std::async(std::launch::async, [&db] { return accountsSeen(*db); });
    // Only a bound on a failure, which would otherwise hang until the commit below.
    EXPECT_EQ(beside.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "a read waited for the open write transaction";
    transaction.commit();
    EXPECT_EQ(beside.get(), 0);
    EXPECT_EQ(std::async(std::launch::async, [&db] { return accountsSeen(*db); }).get(), 1);
    EXPECT_EQ(accountsSeen(*open()), 1);
}

// Requests for a game without a limit decide side by side, sharing the game's row; a
// limit set by another instance meanwhile waits until they have decided, so that no
// decision made without the limit lands after it.
TEST_P(StoreTest, ALimitIsSetOnlyOnceTheRequestsSharingItsGameHaveDecided)
{
    auto db = openMigrated();
    auto other = open();
    db->run("INSERT INTO games (id, position, title, genre, availability, version, size_gb, access, online_base, "
            "details) VALUES ('g', 1, 'G', 'Arcade', 'live', '1.0', 1.0, 'open', 0, '{}')");
    Database::Transaction deciding(*db);
    db->queryForShare("SELECT 1 FROM games WHERE id = ?1", "g").step();

    auto limiting = std::async(std::launch::async, [&other] { return service::GameCapacity(*other).set("g", 5); });
    EXPECT_EQ(limiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the limit was set while a request shared the game's row";
    deciding.commit();
    EXPECT_TRUE(limiting.get());
    auto places = db->query("SELECT places FROM game_capacity WHERE game_id = 'g'");
    ASSERT_TRUE(places.step());
    EXPECT_EQ(places.integer(0), 5);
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

// A PostgreSQL store that cannot be had at start stops the service with a message that
// says why and never shows the password.
TEST(PostgresStoreTest, AStoreThatCannotBeHadStopsTheServiceWithAClearMessage)
{
    PostgresCluster& cluster = sharedPostgresCluster();
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    ASSERT_FALSE(cluster.createDatabase("start_refusals").empty()) << cluster.failure();
    const std::string secret = "s3cret-Pa55";
    struct Case {
        std::string connectionString;
        const char* message;
    };
    const Case cases[] = {
        {cluster.connectionString("start_refusals", secret), "password authentication failed for user \"cvn\""},
        {"postgresql://cvn:" + secret + "@127.0.0.1:" + std::to_string(NginxProcess::freeLoopbackPort()) + "/x",
         "cannot connect to PostgreSQL database \"x\" on 127.0.0.1:"},
        {"postgresql://cvn:" + secret + "@127.0.0.1:5432/x?sslmode", "not a PostgreSQL connection string"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const ProcessResult result = runProcess(
            CVN_SERVICE_BINARY, {"--data", (dir / "data").string(), "--database", c.connectionString, "--quiet"});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find(secret), std::string::npos) << result.output;
    }
}

// What one use of the store met on a thread of its own: a thread that holds no
// connection yet takes a free one or opens another.
// ("stored", "already known", "unavailable" or "failed: " and why).
std::string rememberOnAnotherThread(NonceCache& nonces, const std::string& nonce, std::int64_t now)
{
    std::string outcome;
    std::thread([&] {
        try {
            outcome = nonces.remember(nonce, 1000, now) ? "stored" : "already known";
        } catch (const service::DatabaseUnavailable&) {
            outcome = "unavailable";
        } catch (const std::exception& e) {
            outcome = std::string("failed: ") + e.what();
        }
    }).join();
    return outcome;
}

// Every way the server can be away while an instance serves means "try again": the
// store answers DatabaseUnavailable (503) on the connection it had and on one it opens
// anew, and works again once the server is back, without a new store. The main thread
// keeps its connection leased throughout, so that the other thread must open one.
TEST(PostgresStoreTest, AServerThatIsAwayIsUnavailableUntilItIsBackWithoutANewStore)
{
    PostgresCluster& cluster = sharedPostgresCluster();
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    const std::string connection = cluster.createDatabase("comes_back");
    ASSERT_FALSE(connection.empty()) << cluster.failure();
    std::vector<PGconn*> crowd; // the other clients of a full server
    struct Case {
        const char* name;
        std::function<bool()> goAway;
        std::function<bool()> comeBack;
    };
    const Case cases[] = {
        {"stopped: connections are refused", [&] { return cluster.stop(); }, [&] { return cluster.start(); }},
        {"restarted, still starting up", [&] { return cluster.stop() && cluster.startRecovering(); },
         [&] { return cluster.promote(); }},
        {"restarted, too many clients already",
         [&] {
             if (!cluster.stop() || !cluster.start())
                 return false;
             for (PGconn* other = nullptr;; crowd.push_back(other)) {
                 other = PQconnectdb(cluster.connectionString("postgres").c_str());
                 if (PQstatus(other) != CONNECTION_OK) {
                     const bool full = std::string(PQerrorMessage(other)).find("too many clients") != std::string::npos;
                     PQfinish(other);
                     return full;
                 }
             }
         },
         [&] {
             for (PGconn* other : crowd)
                 PQfinish(other);
             crowd.clear();
             return true;
         }},
    };
    int now = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service::PostgresDatabase db(connection);
        service::migrateSchema(db, 1'800'000'000);
        NonceCache nonces(db, 300);
        const std::string before = std::string("before ") + c.name;
        EXPECT_TRUE(nonces.remember(before, 1000, ++now));
        {
            const Database::Lease held = db.lock();
            ASSERT_TRUE(c.goAway()) << cluster.failure();
            EXPECT_EQ(rememberOnAnotherThread(nonces, "while away", ++now), "unavailable");
            EXPECT_THROW(nonces.remember("while away", 1000, ++now), service::DatabaseUnavailable);
            EXPECT_EQ(rememberOnAnotherThread(nonces, "while away", ++now), "unavailable");
            ASSERT_TRUE(c.comeBack()) << cluster.failure();
            EXPECT_EQ(rememberOnAnotherThread(nonces, before, ++now), "already known"); // nothing was lost
        }
        EXPECT_TRUE(nonces.remember(std::string("after ") + c.name, 1000, ++now));
    }
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::Values(StoreKind::sqlite, StoreKind::postgres), storeName);

} // namespace
} // namespace cvn::test
