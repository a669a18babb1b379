// The account rules that several instances decide through one store, under the
// interleavings that two instances reach at once. On PostgreSQL each instance is a
// connection of its own; a third connection holds a row lock that both requests meet,
// so they are parked at the same point and let go together, and the test waits for
// them by asking the server which sessions wait on a lock. The rules that need no two
// connections at once (the count of sign-in failures, the replay cache's memory under
// clock skew) run on both stores.
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "manual_clock.h"
#include "service/accounts/account_feeds.h"
#include "service/accounts/accounts.h"
#include "service/accounts/catalogue.h"
#include "service/accounts/nonce_cache.h"
#include "service/accounts/session_table.h"
#include "service/accounts/sign_in.h"
#include "service/accounts/sign_in_attempts.h"
#include "service/common/crypto.h"
#include "service/content/builds.h"
#include "service/demo/demo_builds.h"
#include "service/demo/demo_seed.h"
#include "service/storage/migrations.h"
#include "service/storage/postgres_database.h"
#include "store_fixture.h"

namespace cvn::test {
namespace {

using service::Database;
using std::chrono::seconds;

const service::TimePoint kStart = service::fromUnixSeconds(1'800'000'000);

// The mission of the claim test: the account has reached its goal and not claimed it.
constexpr std::int64_t kMission = 701;

std::int64_t countOf(Database& db, const std::string& sql)
{
    auto row = db.query(sql);
    row.step();
    return row.integer(0);
}

class PostgresRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PostgresCluster& cluster = sharedPostgresCluster();
        ASSERT_TRUE(cluster.running()) << cluster.failure();
        static int made = 0;
        m_connectionString = cluster.createDatabase("race_" + std::to_string(++made));
        ASSERT_FALSE(m_connectionString.empty()) << cluster.failure();
        m_watcher = open();
        service::migrateSchema(*m_watcher, service::unixSeconds(kStart));
    }

    // Another instance's connection to the same database.
    std::unique_ptr<service::PostgresDatabase> open() const
    {
        return std::make_unique<service::PostgresDatabase>(m_connectionString);
    }

    // Waits until `count` sessions of this database wait for a lock, or `done` holds.
    // A failure to get there is recorded and the test goes on, so that it still lets
    // go of its lock and the parked requests end.
    void awaitLockWaiters(int count, const std::function<bool()>& done = [] { return false; })
    {
        const auto deadline = std::chrono::steady_clock::now() + seconds(30);
        while (lockWaiters() < count && !done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << lockWaiters() << " sessions wait for a lock, not " << count;
                return;
            }
            std::this_thread::yield();
        }
    }

    std::int64_t lockWaiters()
    {
        return countOf(*m_watcher, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND wait_event_type = 'Lock'");
    }

    std::int64_t addAccount(Database& db)
    {
        return service::Accounts(db).add("player@example.com", "Player", "unused-hash", true,
                                         service::unixSeconds(kStart));
    }

    ManualServiceClock m_clock{kStart};
    std::string m_connectionString;
    std::unique_ptr<service::PostgresDatabase> m_watcher;
};

// Holds a row lock of the blocker's connection until release().
class HeldRow {
public:
    HeldRow(Database& db, const std::string& lockingSelect, std::int64_t key)
    {
        m_transaction.emplace(db);
        db.query(lockingSelect, key).step();
    }
    void release() { m_transaction.reset(); }

private:
    std::optional<Database::Transaction> m_transaction;
};

TEST_F(PostgresRaceTest, AMissionClaimedOnTwoInstancesAtOnceIsClaimedOnce)
{
    const std::int64_t account = addAccount(*m_watcher);
    service::GameDefinition game;
    game.id = "emberfall";
    game.title = "Emberfall";
    game.genre = "RPG";
    game.version = "1.0.0";
    game.missions = {{kMission, "Win three matches", 3, "Banner"}};
    service::Catalogue(*m_watcher, m_clock).addGame(game);
    service::AccountFeeds(*m_watcher, m_clock).setMissionProgress(account, kMission, 3, false);

    auto blocker = open();
    HeldRow progress(*blocker, "SELECT claimed FROM mission_progress WHERE account_id = ?1 FOR UPDATE", account);
    auto claimOn = [&](std::unique_ptr<service::PostgresDatabase> db) {
        return std::async(std::launch::async, [this, account, db = std::move(db)] {
            const auto found = service::Accounts(*db).findById(account, service::unixSeconds(kStart));
            return service::AccountFeeds(*db, m_clock).claimMission(*found, kMission);
        });
    };
    auto first = claimOn(open());
    auto second = claimOn(open());
    awaitLockWaiters(2);
    progress.release();

    std::multiset<std::string> answers;
    for (auto* claim : {&first, &second}) {
        const service::ApiAnswer answer = claim->get();
        answers.insert(std::to_string(answer.status) + " " + answer.body.dump());
    }
    EXPECT_EQ(answers, (std::multiset<std::string>{R"(200 {"ok":true,"mission":701,"claimed":true})",
                                                  R"(409 {"error":"already claimed"})"}));
}

TEST_F(PostgresRaceTest, NoticesTakenOnTwoInstancesAtOnceAreHandedOutOnceAndBothAnswer)
{
    const std::int64_t account = addAccount(*m_watcher);
    service::AccountFeeds feeds(*m_watcher, m_clock);
    feeds.addNotice(account, "reward", "for the player");
    feeds.addNotice(std::nullopt, "info", "for everyone");

    auto blocker = open();
    // Recording a delivery checks the account's row, which this lock holds back.
    HeldRow accountRow(*blocker, "SELECT id FROM accounts WHERE id = ?1 FOR UPDATE", account);
    auto takeOn = [&](std::unique_ptr<service::PostgresDatabase> db) {
        return std::async(std::launch::async, [this, account, db = std::move(db)] {
            return service::AccountFeeds(*db, m_clock).takeNotices(account);
        });
    };
    auto first = takeOn(open());
    auto second = takeOn(open());
    awaitLockWaiters(2);
    accountRow.release();

    Json handedOut = Json::array();
    for (auto* take : {&first, &second}) {
        const Json answer = take->get();
        for (const Json& notice : answer["notices"])
            handedOut.push_back(notice);
    }
    EXPECT_EQ(handedOut, Json::parse(R"([{"kind":"reward","message":"for the player"},
                                         {"kind":"info","message":"for everyone"}])"));
}

TEST_F(PostgresRaceTest, ARenewalRacingASignOutLeavesNoSessionBehind)
{
    const std::int64_t account = addAccount(*m_watcher);
    const std::string refreshToken = "a-refresh-token";
    m_watcher->run("INSERT INTO refresh_tokens (token_hash, account_id, created_at, last_used_at) VALUES (?1, ?2, ?3, ?3)",
                   service::sha256Hex(refreshToken), account, service::unixSeconds(kStart));
    const std::string storageKey(32, 'k');
    struct Instance {
        std::unique_ptr<service::PostgresDatabase> db;
        service::Accounts accounts{*db};
        service::SessionTable sessions;
        service::SignIn signIn;
        Instance(std::unique_ptr<service::PostgresDatabase> opened, const std::string& key, const service::Clock& clock)
            : db(std::move(opened)), sessions(*db, key), signIn(*db, accounts, sessions, clock)
        {
        }
    };
    Instance renewing(open(), storageKey, m_clock);
    Instance signingOut(open(), storageKey, m_clock);

    auto blocker = open();
    // A new session's row checks the account's row, which this lock holds back: the
    // renewal is parked after it found the refresh token and before its session exists.
    HeldRow accountRow(*blocker, "SELECT id FROM accounts WHERE id = ?1 FOR UPDATE", account);
    const Json fields{{"refreshToken", refreshToken}};
    auto renewal = std::async(std::launch::async, [&] { return renewing.signIn.refresh(fields, "device"); });
    awaitLockWaiters(1);
    auto signOut = std::async(std::launch::async, [&] { return signingOut.signIn.logout(fields); });
    awaitLockWaiters(2, [&] { return signOut.wait_for(seconds(0)) == std::future_status::ready; });
    accountRow.release();

    EXPECT_EQ(signOut.get().status, 200);
    const service::ApiAnswer renewed = renewal.get();
    if (renewed.status == 200) {
        const auto session = signingOut.sessions.find(renewed.body["accessToken"], kStart);
        EXPECT_FALSE(session.has_value()) << "a session made from a signed-out refresh token is still in force";
    } else {
        EXPECT_EQ(renewed.body, Json({{"error", "invalid refresh token"}}));
    }
    EXPECT_EQ(countOf(*m_watcher, "SELECT COUNT(*) FROM refresh_tokens"), 0);
    EXPECT_EQ(countOf(*m_watcher, "SELECT COUNT(*) FROM access_sessions"), 0);
}

TEST_F(PostgresRaceTest, TwoDemoInstancesStartingAtOnceSeedTheDemoOnce)
{
    auto blocker = open();
    // A game row of the same id that another transaction is making: the first seed to
    // reach the catalogue waits behind it.
    std::optional<Database::Transaction> making;
    making.emplace(*blocker);
    blocker->run("INSERT INTO games (id, position, title, genre, version, size_gb) "
                 "VALUES ('emberfall', 1, 'Emberfall', 'RPG', '1.0.0', 1)");
    auto seedOn = [&](std::unique_ptr<service::PostgresDatabase> db) {
        return std::async(std::launch::async,
                          [this, db = std::move(db)] { return service::seedDemo(*db, m_clock); });
    };
    auto first = seedOn(open());
    auto second = seedOn(open());
    awaitLockWaiters(2);
    making.reset();

    int seeded = 0;
    for (auto* seed : {&first, &second}) {
        try {
            seeded += seed->get() ? 1 : 0;
        } catch (const service::DatabaseError& e) {
            ADD_FAILURE() << "a demo instance failed to start: " << e.what();
        }
    }
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(countOf(*m_watcher, "SELECT COUNT(*) FROM games"), 4);
    EXPECT_EQ(countOf(*m_watcher, "SELECT COUNT(*) FROM accounts"), 4);
}

// Behind nginx the instances share one build tree: two demo instances starting at once
// write and publish the first demo builds one after the other, and the later one finds
// them published.
TEST_F(PostgresRaceTest, TwoDemoInstancesStartingAtOnceWriteTheFirstDemoBuildsOnce)
{
    service::seedDemo(*m_watcher, m_clock);
    TempDir dir;
    const service::PKey demoPublisher = service::generateKey(EVP_PKEY_ED25519);
    auto publishOn = [&](std::unique_ptr<service::PostgresDatabase> db, const std::string& instance) {
        service::DemoBuildSettings settings;
        settings.dataDir = dir / instance;
        settings.contentRoot = dir / "content";
        settings.signingKey = demoPublisher.get();
        return std::async(std::launch::async, [db = std::move(db), settings] {
            return service::publishFirstDemoBuilds(*db, settings, service::unixSeconds(kStart));
        });
    };
    auto blocker = open();
    // Another instance starting (migrating its store) holds the lock the demo waits for.
    std::optional<Database::Transaction> starting;
    starting.emplace(*blocker);
    blocker->lockSchema();
    auto first = publishOn(open(), "a");
    auto second = publishOn(open(), "b");
    const auto finished = [&] {
        return first.wait_for(seconds(0)) == std::future_status::ready
            || second.wait_for(seconds(0)) == std::future_status::ready;
    };
    awaitLockWaiters(2, finished);
    EXPECT_FALSE(finished()) << "a demo instance wrote builds while another instance held the lock";
    starting.reset();

    std::multiset<int> published;
    for (auto* publish : {&first, &second}) {
        try {
            published.insert(publish->get());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "a demo instance failed to start: " << e.what();
        }
    }
    EXPECT_EQ(published, (std::multiset<int>{0, int(service::demoBuildGames().size())}));
    for (const std::string& game : service::demoBuildGames())
        EXPECT_TRUE(service::Builds(*m_watcher).current(game).has_value()) << game;
}

// Attempts still being checked when a right password is answered stay counted: only the
// failures counted up to the right attempt are taken back. Two instances count in turn.
TEST_P(StoreTest, ARightPasswordTakesBackOnlyTheFailuresCountedBeforeIt)
{
    struct Case {
        int before; // failures counted before the right attempt
        int after;  // attempts counted after it, still being checked when it is answered
        int stillAllowed;
    };
    const Case cases[] = {
        {0, 0, 5},
        {4, 0, 5},
        {0, 4, 1},
        {2, 2, 3},
        {3, 1, 4},
    };
    auto first = openMigrated();
    auto second = open();
    const service::SignInLimits limits;
    service::SignInAttempts one(*first, limits);
    service::SignInAttempts other(*second, limits);
    const std::int64_t now = 1'800'000'000;
    int caseNumber = 0;
    for (const Case& c : cases) {
        const std::string email = "guess" + std::to_string(++caseNumber) + "@example.com";
        service::SignInAttempts* turn[] = {&one, &other};
        int next = 0;
        const auto count = [&] { return turn[next++ % 2]->lockOrCount(email, now); };
        for (int i = 0; i < c.before; ++i)
            ASSERT_TRUE(std::holds_alternative<service::CountedAttempt>(count()));
        const auto right = count();
        for (int i = 0; i < c.after; ++i)
            ASSERT_TRUE(std::holds_alternative<service::CountedAttempt>(count()));
        other.takeBack(email, std::get<service::CountedAttempt>(right));

        int allowed = 0;
        while (std::holds_alternative<service::CountedAttempt>(count()) && allowed <= limits.maxFailures)
            ++allowed;
        EXPECT_EQ(allowed, c.stillAllowed) << c.before << " before, " << c.after << " after";
    }
}

// Instances' clocks differ. A nonce one instance remembered stays remembered while any
// instance whose clock is up to the window behind the others would still take its
// request, whichever instance sweeps the cache.
TEST_P(StoreTest, ReplayCacheRefusesAReplayToAnyInstanceWhoseClockIsBehind)
{
    const std::int64_t window = 300;
    const seconds skews[] = {seconds(1), seconds(120), seconds(window)};
    auto first = openMigrated();
    auto second = open();
    int caseNumber = 0;
    for (const seconds skew : skews) {
        const std::string nonce = "nonce-" + std::to_string(++caseNumber);
        ManualServiceClock behind(kStart);
        ManualServiceClock ahead(kStart + skew);
        service::NonceCache slow(*first, window);
        service::NonceCache fast(*second, window);
        // The oldest request the slow instance takes, and a fresh one on the fast one,
        // whose remembering sweeps the cache by the fast clock.
        const std::int64_t sent = behind.unixSeconds() - window;
        ASSERT_TRUE(slow.remember(nonce, sent, behind.unixSeconds()));
        ASSERT_TRUE(fast.remember(nonce + "-fresh", ahead.unixSeconds(), ahead.unixSeconds()));
        EXPECT_FALSE(slow.remember(nonce, sent, behind.unixSeconds())) << "replayed with a skew of " << skew.count();

        // Once the sweeping instance's clock is a window past the request's own end, it
        // is stale on every instance within that skew and is forgotten.
        ahead.advance(seconds(window + 1));
        ASSERT_TRUE(fast.remember(nonce + "-later", ahead.unixSeconds(), ahead.unixSeconds()));
        auto row = first->query("SELECT COUNT(*) FROM request_nonces WHERE nonce = ?1", nonce);
        row.step();
        EXPECT_EQ(row.integer(0), 0) << "skew " << skew.count();
    }
}

} // namespace
} // namespace cvn::test
