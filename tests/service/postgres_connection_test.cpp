// The PostgreSQL store's connections under trouble, on a real cluster: the time limits
// every session gets (which the publisher's connection string may change), a row held
// by another client, a pool whose connections are all taken, and a connection that is
// slow to open while other requests go on; and which of the server's errors mean
// "try again" (503) rather than a fault (500).
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "service/storage/migrations.h"
#include "service/storage/postgres_database.h"
#include "service/storage/postgres_errors.h"
#include "store_fixture.h"

namespace cvn::test {
namespace {

using service::Database;
using service::DatabaseUnavailable;
using service::PostgresDatabase;

std::string shown(Database& db, const char* setting)
{
    auto row = db.query(std::string("SELECT current_setting('") + setting + "')");
    row.step();
    return row.text(0);
}

// The value libpq uses on the calling thread's connection for a connection keyword.
std::string connectionOption(PostgresDatabase& db, const std::string& keyword)
{
    const Database::Lease lease = db.lock();
    std::string value;
    PQconninfoOption* options = PQconninfo(db.connection());
    for (PQconninfoOption* option = options; option && option->keyword; ++option)
        if (keyword == option->keyword && option->val)
            value = option->val;
    PQconninfoFree(options);
    return value;
}

PostgresCluster& runningCluster()
{
    PostgresCluster& cluster = sharedPostgresCluster();
    EXPECT_TRUE(cluster.running()) << cluster.failure();
    return cluster;
}

TEST(PostgresConnectionTest, EverySessionHasTimeLimitsAndKeepalivesThePublishersStringMayChange)
{
    PostgresCluster& cluster = runningCluster();
    const std::string base = cluster.createDatabase("session_limits");
    ASSERT_FALSE(base.empty()) << cluster.failure();
    struct Case {
        const char* suffix;
        const char* statementTimeout;
        const char* lockTimeout;
        const char* idleInTransaction;
        const char* keepalivesIdle;
    };
    const Case cases[] = {
        {"", "10s", "5s", "30s", "30"},
        {"?options=-c%20lock_timeout%3D750ms", "10s", "750ms", "30s", "30"},
        {"?options=-c%20statement_timeout%3D0%20-c%20idle_in_transaction_session_timeout%3D2min", "0", "5s", "2min",
         "30"},
        {"?keepalives_idle=120", "10s", "5s", "30s", "120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        PostgresDatabase db(base + c.suffix);
        const Database::Lease lease = db.lock();
        EXPECT_EQ(shown(db, "statement_timeout"), c.statementTimeout);
        EXPECT_EQ(shown(db, "lock_timeout"), c.lockTimeout);
        EXPECT_EQ(shown(db, "idle_in_transaction_session_timeout"), c.idleInTransaction);
        EXPECT_EQ(connectionOption(db, "keepalives"), "1");
        EXPECT_EQ(connectionOption(db, "keepalives_idle"), c.keepalivesIdle);
    }
}

// Another client holds a row the store wants to lock: the store gives up within its
// lock time-out and answers "try again" instead of waiting for as long as the other
// client likes.
TEST(PostgresConnectionTest, ARowHeldByAnotherClientIsUnavailableWithinTheLockTimeout)
{
    PostgresCluster& cluster = runningCluster();
    const std::string connection = cluster.createDatabase("held_row");
    ASSERT_FALSE(connection.empty()) << cluster.failure();
    // A short lock time-out of the publisher's own, so that the test waits 300 ms, not 5 s.
    PostgresDatabase db(connection + "?options=-c%20lock_timeout%3D300ms");
    service::migrateSchema(db, 1'800'000'000);

    PGconn* holder = PQconnectdb(connection.c_str());
    ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
    PGresult* held = PQexec(holder, "BEGIN; SELECT version FROM schema_migrations FOR UPDATE");
    ASSERT_EQ(PQresultStatus(held), PGRES_TUPLES_OK) << PQerrorMessage(holder);
    PQclear(held);
    // Should the store wait on regardless, the holder lets go after a while, so that the
    // test fails on the store's answer rather than hanging.
    std::promise<void> answered;
    std::thread watchdog([&holder, gaveUp = answered.get_future()] {
        gaveUp.wait_for(std::chrono::seconds(20));
        PQclear(PQexec(holder, "ROLLBACK"));
    });

    bool unavailable = false;
    try {
        Database::Transaction transaction(db);
        db.queryForUpdate("SELECT version FROM schema_migrations").step();
    } catch (const DatabaseUnavailable&) {
        unavailable = true;
    }
    answered.set_value();
    watchdog.join();
    PQfinish(holder);
    EXPECT_TRUE(unavailable);
    // The connection is fine afterwards.
    const Database::Lease lease = db.lock();
    EXPECT_EQ(shown(db, "lock_timeout"), "300ms");
}

// Every connection of the pool is held by a request that does not give it back: one
// more request gives up with "try again" instead of waiting for ever.
TEST(PostgresConnectionTest, ARequestGivesUpWhenEveryConnectionStaysTaken)
{
    PostgresCluster& cluster = runningCluster();
    const std::string connection = cluster.createDatabase("full_pool");
    ASSERT_FALSE(connection.empty()) << cluster.failure();
    PostgresDatabase db(connection);
    std::latch allHeld(PostgresDatabase::kPoolSize);
    std::latch done(1);
    std::vector<std::thread> holders;
    for (std::size_t i = 0; i < PostgresDatabase::kPoolSize; ++i)
        holders.emplace_back([&] {
            const Database::Lease lease = db.lock();
            allHeld.count_down();
            done.wait();
        });
    allHeld.wait();
    EXPECT_THROW((void)db.lock(), DatabaseUnavailable);
    done.count_down();
    for (std::thread& holder : holders)
        holder.join();
    const Database::Lease lease = db.lock(); // given back, they are there again
    EXPECT_EQ(shown(db, "lock_timeout"), "5s");
}

// A connection that is slow to open (the server does not answer it yet) holds up only
// the request that opens it: a connection given back meanwhile is taken and used by
// another request at once.
TEST(PostgresConnectionTest, AConnectionBeingOpenedHoldsUpNoOtherRequest)
{
    PostgresCluster& cluster = runningCluster();
    const std::string connection = cluster.createDatabase("slow_connect");
    ASSERT_FALSE(connection.empty()) << cluster.failure();
    PostgresDatabase db(connection);
    std::optional<Database::Lease> first(db.lock());

    ASSERT_TRUE(cluster.pause());
    bool openerUnavailable = false;
    std::string openerSaw;
    std::thread opener([&] {
        try {
            const Database::Lease lease = db.lock(); // opens a second connection
            openerSaw = shown(db, "lock_timeout");
        } catch (const DatabaseUnavailable&) {
            openerUnavailable = true;
        }
    });
    // Until the opener's connection waits at the server, unanswered.
    while (cluster.waitingConnections() == 0)
        std::this_thread::yield();

    EXPECT_EQ(shown(db, "lock_timeout"), "5s"); // the open connection goes on working
    first.reset();
    std::string otherSaw;
    std::thread other([&] {
        const Database::Lease lease = db.lock(); // takes the one just given back
        otherSaw = shown(db, "lock_timeout");
    });
    other.join();
    ASSERT_TRUE(cluster.resume());
    opener.join();
    EXPECT_EQ(otherSaw, "5s");
    EXPECT_FALSE(openerUnavailable) << "the other request waited until the opener's connect gave up";
    EXPECT_EQ(openerSaw, "5s");
}

TEST(PostgresConnectionTest, ErrorsThatMeanTryAgainAreToldFromFaults)
{
    struct Case {
        const char* sqlstate;
        bool tryAgain;
    };
    const Case cases[] = {
        {"57P03", true}, // cannot connect now: starting up, shutting down
        {"53300", true}, // too many connections
        {"53200", true}, // out of memory
        {"08006", true}, // connection failure
        {"08000", true}, // connection exception
        {"57P01", true}, // terminated by the administrator (a restart)
        {"57P02", true}, // crash of another server process
        {"57014", true}, // statement time-out
        {"55P03", true}, // lock time-out
        {"25P03", true}, // idle in transaction too long
        {"40001", true}, // serialization failure
        {"40P01", true}, // deadlock
        {"42P01", false}, // no such table
        {"23505", false}, // unique violation
        {"22P02", false}, // bad text for a type
        {"55000", false}, // object not in the required state
        {"25P02", false}, // statement in an aborted transaction
        {"", false},
        {"5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service::meansTryAgain(c.sqlstate), c.tryAgain) << c.sqlstate;
}

} // namespace
} // namespace cvn::test
