// Two cvn-service instances on one PostgreSQL database behind nginx, every call through
// the one address a launcher knows: the sign-in lock-out, the replay cache and the
// queue of a full game hold across instances, an instance that dies loses nothing,
// and a database that goes away answers 503 until it is back.
#include <algorithm>
#include <array>
#include <chrono>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/accounts/password_hash.h"
#include "service/storage/postgres_database.h"
#include "process_runner.h"
#include "scale_deployment.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGame = "emberfall";
constexpr int kPlayers = 40;
constexpr int kPlaces = 5;

// Runs task(0) ... task(count - 1) on count threads at once.
void atOnce(int count, const std::function<void(int)>& task)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(task, i);
    for (std::thread& thread : threads)
        thread.join();
}

class ScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(deployment.failure(), "");
        auto db = connect();
        auto row = db->query("SELECT build_id FROM games WHERE id = ?1", kGame);
        ASSERT_TRUE(row.step());
        build = row.optionalText(0).value_or("");
        ASSERT_FALSE(build.empty());
    }

    std::int64_t now() const { return std::time(nullptr); }
    std::unique_ptr<service::PostgresDatabase> connect() const
    {
        return std::make_unique<service::PostgresDatabase>(deployment.databaseUrl());
    }

    HttpResult requestSession(const TestSession& player)
    {
        return api.signedCall(player, "POST", std::string("/v1/me/games/") + kGame + "/session", now(),
                              Json{{"buildId", build}, {"queue", 1}}.dump());
    }
    Json poll(const TestSession& player)
    {
        return api.signedCall(player, "POST", std::string("/v1/me/games/") + kGame + "/queue", now()).json();
    }

    // A game server takes the player with token in and lets them go again: the place frees.
    void playAndLeave(const std::string& token)
    {
        std::ifstream in(deployment.instance(0).dataDir / "game-servers.json");
        const std::string secret = Json::parse(in)["secrets"][kGame];
        const std::map<std::string, std::string> server{{"Authorization", "Bearer " + secret}};
        const HttpResult redeemed =
            api.post("/v1/sessions/redeem", Json{{"game", kGame}, {"token", token}}.dump(), server);
        ASSERT_EQ(redeemed.status, 200) << redeemed.body;
        const HttpResult ended =
            api.post("/v1/sessions/end", Json{{"game", kGame}, {"session", redeemed.json()["session"]}}.dump(), server);
        ASSERT_EQ(ended.status, 200) << ended.body;
    }

    ScaleDeployment deployment;
    TestClient api{deployment.base(), deployment.caFile()};
    std::string build; // the game's current build

};

TEST_F(ScaleTest, LockOutAndReplayCacheHoldAcrossInstances)
{
    std::atomic<int> checked{0};
    std::atomic<int> locked{0};
    atOnce(12, [&](int) {
        const HttpResult answer =
            api.auth("/v1/auth/login", Json{{"email", "tester@example.com"}, {"password", "wrong-password"}}, false);
        if (answer.status == 401)
            ++checked;
        else if (answer.status == 429)
            ++locked;
    });
    EXPECT_EQ(checked, 5);
    EXPECT_EQ(locked, 7);
    EXPECT_GT(deployment.requestsLogged(0, "POST /v1/auth/login"), 0);
    EXPECT_GT(deployment.requestsLogged(1, "POST /v1/auth/login"), 0);

    // A session made through nginx holds on both instances; a signed request that one
    // instance took is refused by the other.
    const TestSession player = signInAs(api, "player@example.com");
    const TestClient first(deployment.instance(0).serviceBase, deployment.caFile());
    const TestClient second(deployment.instance(1).serviceBase, deployment.caFile());
    EXPECT_EQ(first.signedCall(player, "GET", "/v1/me/state", now()).status, 200);
    EXPECT_EQ(second.signedCall(player, "GET", "/v1/me/state", now()).status, 200);
    SignedCallOptions sameRequest;
    sameRequest.nonce = crypto::randomHex(16);
    sameRequest.timestamp = now();
    EXPECT_EQ(first.signedCall(player, "GET", "/v1/me/state", now(), "", sameRequest).status, 200);
    const HttpResult replayed = second.signedCall(player, "GET", "/v1/me/state", now(), "", sameRequest);
    EXPECT_EQ(replayed.status, 401);
    EXPECT_EQ(replayed.json(), Json({{"error", "replayed request"}}));
}

// One player's launcher asks twice at once (two clicks of Play through two instances)
// for a game without a limit, whose requests decide side by side: the later grant
// still replaces the earlier token, so one token of the player's is left, not two.
TEST_F(ScaleTest, TwoSessionRequestsOfOnePlayerAtOnceLeaveOneToken)
{
    const TestSession player = signInAs(api, "player@example.com");
    const std::array<TestClient, 2> instances{TestClient(deployment.instance(0).serviceBase, deployment.caFile()),
                                              TestClient(deployment.instance(1).serviceBase, deployment.caFile())};
    auto holder = connect();
    auto watcher = connect();
    const auto lockWaiters = [&watcher] {
        auto row = watcher->query("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
        row.step();
        return row.integer(0);
    };
    // Both requests are parked at the game's row and let go together.
    std::optional<service::Database::Transaction> held(std::in_place, *holder);
    holder->queryForUpdate("SELECT 1 FROM games WHERE id = ?1", kGame).step();
    std::array<HttpResult, 2> answers;
    std::vector<std::thread> requests;
    for (std::size_t i = 0; i < 2; ++i)
        requests.emplace_back([&, i] {
            answers[i] = instances[i].signedCall(player, "POST", std::string("/v1/me/games/") + kGame + "/session",
                                                 now(), Json{{"buildId", build}, {"queue", 1}}.dump());
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (lockWaiters() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(lockWaiters(), 2) << "the requests did not both reach the game's row";
    held.reset();
    for (std::thread& request : requests)
        request.join();

    for (const HttpResult& answer : answers)
        EXPECT_EQ(answer.status, 200) << answer.body;
    auto unredeemed = watcher->query("SELECT COUNT(*) FROM play_sessions s JOIN accounts a ON a.id = s.account_id "
                                     "WHERE a.email = ?1 AND s.game_id = ?2 AND s.redeemed_at IS NULL",
                                     "player@example.com", kGame);
    ASSERT_TRUE(unredeemed.step());
    EXPECT_EQ(unredeemed.integer(0), 1);
}

TEST_F(ScaleTest, FortyPlayersQueueForFivePlacesAndAnInstanceDiesMidway)
{
    {
        auto db = connect();
        const std::string hash = service::hashPassword(kDemoPassword);
        for (int i = 0; i < kPlayers; ++i)
            db->run("INSERT INTO accounts (email, display_name, password_hash, email_verified, created_at) "
                    "VALUES (?1, ?2, ?3, 1, 0)",
                    "p" + std::to_string(i) + "@example.com", "Player " + std::to_string(i), hash);
    }
    // The operator's command, on the shared database.
    const ProcessResult capacity =
        runProcess(CVN_SERVICE_BINARY, {"admin", "--data", deployment.instance(0).dataDir.string(), "--database",
                                        deployment.databaseUrl(), "capacity", kGame, std::to_string(kPlaces)});
    ASSERT_EQ(capacity.exitCode, 0) << capacity.output;
    std::vector<TestSession> players(kPlayers);
    atOnce(kPlayers, [&](int i) { players[std::size_t(i)] = signInAs(api, "p" + std::to_string(i) + "@example.com"); });

    std::vector<std::string> tokens(kPlayers);
    std::vector<std::int64_t> positions(kPlayers, 0);
    std::vector<Json> answers(kPlayers);
    atOnce(kPlayers, [&](int i) { answers[std::size_t(i)] = requestSession(players[std::size_t(i)]).json(); });
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (answers[i].contains("token") && answers[i]["token"].is_string())
            tokens[i] = answers[i]["token"];
        else if (answers[i].contains("queue") && answers[i]["queue"].is_object())
            positions[i] = answers[i]["queue"].value("position", std::int64_t(0));
        else
            ADD_FAILURE() << "player " << i << ": " << answers[i].dump();
    }
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](const auto& t) { return !t.empty(); }), kPlaces);
    EXPECT_EQ(std::set<std::int64_t>(positions.begin(), positions.end()).size(), std::size_t(kPlayers - kPlaces + 1));
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), kPlayers - kPlaces);
    EXPECT_GT(deployment.requestsLogged(0, "/session"), 0);
    EXPECT_GT(deployment.requestsLogged(1, "/session"), 0);

    // The states of the waiting players; answers which of them are admitted.
    const auto pollWaiting = [&] {
        std::vector<int> admitted;
        std::vector<Json> answers(kPlayers);
        atOnce(kPlayers, [&](int i) {
            if (positions[std::size_t(i)] > 0)
                answers[std::size_t(i)] = poll(players[std::size_t(i)]);
        });
        for (int i = 0; i < kPlayers; ++i) {
            if (positions[std::size_t(i)] == 0)
                continue;
            const Json& answer = answers[std::size_t(i)];
            if (answer.value("state", "") == "admitted")
                admitted.push_back(i);
            else if (answer.value("state", "") == "waiting")
                positions[std::size_t(i)] = answer.value("position", std::int64_t(0));
            else
                ADD_FAILURE() << "player " << i << ": " << answers[std::size_t(i)].dump();
        }
        return admitted;
    };
    EXPECT_EQ(pollWaiting(), std::vector<int>{});

    const auto firstInLine = [&] { return int(std::find(positions.begin(), positions.end(), 1) - positions.begin()); };
    for (int round = 0; round < 2; ++round) {
        // A place frees; the head of the line, and only it, is admitted and gets its token.
        const auto granted = std::find_if(tokens.begin(), tokens.end(), [](const auto& t) { return !t.empty(); });
        ASSERT_NE(granted, tokens.end());
        playAndLeave(*granted);
        granted->clear();
        const int head = firstInLine();
        if (round == 1)
            deployment.kill(0); // mid-way: the queue and the places live on in the database
        EXPECT_EQ(pollWaiting(), std::vector<int>{head});
        const Json answer = requestSession(players[std::size_t(head)]).json();
        ASSERT_TRUE(answer["token"].is_string()) << answer.dump();
        tokens[std::size_t(head)] = answer["token"];
        positions[std::size_t(head)] = 0;
        EXPECT_EQ(pollWaiting(), std::vector<int>{});
    }
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), kPlayers - kPlaces - 2);

    // The database going away: 503 through nginx, and the same instance serves again
    // once it is back.
    const TestSession& someone = players.front();
    ASSERT_TRUE(deployment.cluster().stop());
    const HttpResult down = api.signedCall(someone, "GET", "/v1/me/state", now());
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.json(), Json({{"error", "service unavailable"}}));
    ASSERT_TRUE(deployment.cluster().start()) << deployment.cluster().failure();
    EXPECT_EQ(api.signedCall(someone, "GET", "/v1/me/state", now()).status, 200);
}

} // namespace
} // namespace cvn::test
