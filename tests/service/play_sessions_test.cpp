// Play sessions over real TLS: the refusals a launcher tells apart, one-time tokens
// that a game server redeems once, places and the queue of a full game, played
// notices. The service's clock is manual, so token lifetimes and missed polls are
// stepped, not waited for.
#include <algorithm>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "core/files.h"
#include "service/common/utc_time.h"
#include "service/demo/demo_game_servers.h"
#include "service/storage/sqlite_database.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

using std::chrono::seconds;

// Differs from the demo's current build, so a request that carries it is answered 409
// update_required with the build to install.
const std::string kOldBuild = std::string(64, 'a');

std::string sessionPath(const std::string& game) { return "/v1/me/games/" + game + "/session"; }
// The queue field has to be a number; the text "1" is refused as a malformed body. An empty
// buildId is well formed and means that no build is installed.
std::string sessionBody(const std::string& buildId) { return Json{{"buildId", buildId}, {"queue", 1}}.dump(); }

// Each test talks to a running service as two signed-in launchers, as a game server holding a
// secret, and as the publisher through admin. The helpers return raw answers or parsed JSON, so a
// test compares whole bodies. Time passes for the service only through clock.advance, which is why
// the tests can expect exact seconds.
class PlaySessionsTest : public ServiceTest {
protected:
    // The base SetUp comes first because reading the build and signing in both need the running
    // service.
    void SetUp() override
    {
        ServiceTest::SetUp();
        currentBuild = currentBuildOf("emberfall");
        player = signIn("player@example.com", "player-pc");
        tester = signIn("tester@example.com", "tester-pc");
    }

    template <typename... Values>
    void sql(const char* statement, const Values&... values)
    {
        service::SqliteDatabase db(dataDir() / "service.db");
        auto guard = db.lock();
        db.run(statement, values...);
    }

    // Opens the service's own database file beside the running service, to check what the HTTP
    // answers do not tell. The query must yield a row whose first column is an integer. The row is
    // declared after the guard, so it is destroyed before the lock is released.
    std::int64_t count(const char* query)
    {
        service::SqliteDatabase db(dataDir() / "service.db");
        auto guard = db.lock();
        auto row = db.query(query);
        row.step();
        return row.integer(0);
    }

    // Without a buildId this sends Emberfall's current build, whatever the game, so a test of
    // another game passes its own. An explicit empty string is sent as it is and differs from
    // leaving the argument out.
    HttpResult requestSession(const TestSession& session, const std::string& game = "emberfall",
                              const std::optional<std::string>& buildId = std::nullopt)
    {
        return call(session, "POST", sessionPath(game), sessionBody(buildId.value_or(currentBuild)));
    }

    // A granted session's token; fails the test when the answer holds none.
    std::string tokenFor(const TestSession& session, const std::string& game = "emberfall")
    {
        const HttpResult answer = requestSession(session, game);
        // A queued launcher also gets status 200, but with a null token, so the status alone does
        // not prove a grant. EXPECT is used because gtest's ASSERT macros cannot return from a
        // function that has a result.
        EXPECT_EQ(answer.status, 200) << answer.body;
        const Json body = answer.json();
        EXPECT_TRUE(body.is_object() && body["token"].is_string()) << answer.body;
        return body.is_object() && body["token"].is_string() ? body["token"].get<std::string>() : "";
    }

    // A poll is more than a read: it keeps the caller's queue entry alive, and the tests see
    // admissions through it. Adding or removing a poll in a test can therefore change who is
    // dropped.
    Json poll(const TestSession& session, const std::string& game = "emberfall")
    {
        const HttpResult answer = call(session, "POST", "/v1/me/games/" + game + "/queue");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json();
    }

    // Each call makes a new secret and retires the game's previous one at once, so a test calls
    // this once per game and keeps the result.
    std::string serverSecret(const std::string& game)
    {
        std::string printed;
        EXPECT_EQ(admin({"server-secret", game}, "", &printed), 0) << printed;
        // The command ends its output with a newline, which must not get into the Authorization
        // header.
        if (!printed.empty() && printed.back() == '\n')
            printed.pop_back();
        return printed;
    }

    // Game servers have no account session: the call is not signed like a launcher's and carries
    // only the secret of the game its body names.
    HttpResult gameServer(const std::string& path, const std::string& secret, const Json& body)
    {
        return client().post(path, body.dump(), {{"Authorization", "Bearer " + secret}});
    }

    HttpResult redeem(const std::string& secret, const std::string& token, const std::string& game = "emberfall")
    {
        return gameServer("/v1/sessions/redeem", secret, Json{{"game", game}, {"token", token}});
    }

    // The new account gets the demo password, since signIn is given only an address and a device
    // name. The device name is derived from the address, so each added account has its own.
    TestSession addAccount(const std::string& email)
    {
        EXPECT_EQ(admin({"add-account", "--email", email, "--name", "Third Player"}, std::string(kDemoPassword) + "\n"), 0);
        return signIn(email, email + "-pc");
    }

    std::string currentBuild; // the current build of Emberfall, as the demo published it

    // The two accounts differ in what they may play: the player is invited to Skyreach, the tester
    // is not. A test that restarts the service signs both in again and replaces these.
    TestSession player;
    TestSession tester;
};

// The rows without a build show the order: they get 403 for a missing invitation, maintenance or a
// coming game, and 409 only where the game is open to the account. The build is thus compared
// last.
TEST_F(PlaySessionsTest, TheSessionRequestChecksInOrder)
{
    struct Case {
        const char* name;
        // Points at the fixture's sessions, which outlive the table.
        const TestSession* session;
        std::string game;
        std::string body;
        int status;
        Json answer; // null: a granted session
    };
    // Refusals are compared as whole JSON values, so an added or renamed field fails the row. The
    // update_required rows also name the build to fetch.
    const Case cases[] = {
        {"unknown game", &player, "nowhere", sessionBody(currentBuild), 404, Json{{"error", "unknown game"}}},
        {"not JSON", &player, "emberfall", "buildId=x", 400, Json{{"error", "malformed body"}}},
        {"an array", &player, "emberfall", "[]", 400, Json{{"error", "malformed body"}}},
        {"build id a number", &player, "emberfall", R"({"buildId":7,"queue":1})", 400, Json{{"error", "malformed body"}}},
        {"queue a text", &player, "emberfall", R"({"buildId":"","queue":"1"})", 400, Json{{"error", "malformed body"}}},
        {"not invited", &tester, "skyreach", sessionBody(""), 403, Json{{"error", "not_invited"}}},
        {"invited", &player, "skyreach", sessionBody(currentBuildOf("skyreach")), 200, nullptr},
        {"under maintenance", &player, "iron-circuit", sessionBody(""), 403, Json{{"error", "maintenance"}}},
        {"coming soon", &player, "hollow-tide", sessionBody(""), 403, Json{{"error", "coming_soon"}}},
        {"no build installed", &player, "emberfall", sessionBody(""), 409,
         Json{{"error", "update_required"}, {"buildId", currentBuild}}},
        {"an older build", &tester, "emberfall", sessionBody(kOldBuild), 409,
         Json{{"error", "update_required"}, {"buildId", currentBuild}}},
        {"the current build", &tester, "emberfall", sessionBody(currentBuild), 200, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult answer = call(*c.session, "POST", sessionPath(c.game), c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.answer.is_null()) {
            const Json body = answer.json();
            EXPECT_TRUE(body["token"].is_string() && body["token"].get<std::string>().size() == 43) << answer.body;
            EXPECT_TRUE(body.contains("profile"));
            // A grant leaves the queue field out, while a queued answer carries it beside a null
            // token.
            EXPECT_FALSE(body.contains("queue"));
        } else {
            EXPECT_EQ(answer.json(), c.answer);
        }
    }
    // Only the two grants made a token.
    EXPECT_EQ(count("SELECT COUNT(*) FROM play_sessions"), 2);
}

// Each call after the first spoils one part of a valid request: the nonce is used again, the token
// is invented, or the signature covers another body. The final count of one row shows that only
// the first call issued a token.
TEST_F(PlaySessionsTest, ReplayedOrUnsignedRequestsIssueNothing)
{
    const std::string nonce = crypto::randomHex(16);
    EXPECT_EQ(call(player, "POST", sessionPath("emberfall"), sessionBody(currentBuild), {.nonce = nonce}).status, 200);
    EXPECT_EQ(call(player, "POST", sessionPath("emberfall"), sessionBody(currentBuild), {.nonce = nonce}).json(),
              Json({{"error", "replayed request"}}));
    EXPECT_EQ(call(player, "POST", sessionPath("emberfall"), sessionBody(currentBuild), {.token = "made-up"}).json(),
              Json({{"error", "invalid token"}}));
    // Signs the body with an empty build but sends the one with the current build, so the
    // signature no longer fits what arrives.
    EXPECT_EQ(call(player, "POST", sessionPath("emberfall"), sessionBody(currentBuild), {.signedBody = sessionBody("")}).json(),
              Json({{"error", "bad signature"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM play_sessions"), 1);
}

// A ban for one game reaches one account in that game; a ban without a game reaches the account in
// every game tried here.
TEST_F(PlaySessionsTest, BansRefuseWhoeverTheyReach)
{
    ASSERT_EQ(admin({"ban", "--email", "tester@example.com", "--game", "emberfall", "--until", "2099-01-01"}), 0);
    EXPECT_EQ(requestSession(tester).json(), Json({{"error", "banned"}}));
    EXPECT_EQ(requestSession(player).status, 200);

    // An account banned while signed in keeps its session but cannot play anything.
    ASSERT_EQ(admin({"ban", "--email", "player@example.com", "--reason", "Cheating"}), 0);
    EXPECT_EQ(requestSession(player).json(), Json({{"error", "banned"}}));
    // The empty build would otherwise give update_required, so this also shows that the ban is
    // checked before the build.
    EXPECT_EQ(requestSession(player, "skyreach", "").json(), Json({{"error", "banned"}}));
    ASSERT_EQ(admin({"unban", "--email", "player@example.com"}), 0);
    EXPECT_EQ(requestSession(player).status, 200);
}

// The player's session dates from SetUp and stays in use throughout. It passes with an optional
// offer, is refused once the offer is mandatory, and passes again after the withdrawal, so the
// refusal leaves no lasting mark on the session.
TEST_F(PlaySessionsTest, AMandatoryLauncherUpdateRefusesLaunchersStartedBeforeIt)
{
    // Moves the clock on from the sign-ins in SetUp, so that these sessions are clearly older than
    // the offers.
    clock.advance(seconds(5));
    ASSERT_EQ(admin({"offer-launcher", "--version", "9.0.0"}), 0);
    EXPECT_EQ(requestSession(player).status, 200) << "an optional update stops nobody";

    ASSERT_EQ(admin({"offer-launcher", "--version", "9.0.0", "--mandatory"}), 0);
    EXPECT_EQ(requestSession(player).json(), Json({{"error", "launcher_update"}}));
    // A restarted launcher renews its session and has seen the offer.
    clock.advance(seconds(1));
    const TestSession restarted = signIn("player@example.com", "player-pc");
    EXPECT_EQ(requestSession(restarted).status, 200);

    ASSERT_EQ(admin({"withdraw-launcher"}), 0);
    EXPECT_EQ(requestSession(player).status, 200);
}

// The refusals run first, all with the same live token. The successful redeem after them proves
// that none of them used it up.
TEST_F(PlaySessionsTest, AGameServerRedeemsATokenOnce)
{
    const std::string secret = serverSecret("emberfall");
    const std::string otherSecret = serverSecret("skyreach");
    const std::string token = tokenFor(player);

    // Refusals that leave the token as it was.
    struct Case {
        const char* name;
        std::string secret;
        std::string body;
        int status;
        const char* error;
    };
    // The secret is checked against the game named in the body, and an unknown game is answered
    // like a wrong secret. With a valid secret, another game's token gets the same 404 as an
    // invented one.
    const Case cases[] = {
        {"no secret", "", Json{{"game", "emberfall"}, {"token", token}}.dump(), 401, "invalid server secret"},
        {"another game's secret", otherSecret, Json{{"game", "emberfall"}, {"token", token}}.dump(), 401,
         "invalid server secret"},
        {"the token of another game", otherSecret, Json{{"game", "skyreach"}, {"token", token}}.dump(), 404,
         "unknown token"},
        {"an unknown game", secret, Json{{"game", "nowhere"}, {"token", token}}.dump(), 401, "invalid server secret"},
        {"a made-up token", secret, Json{{"game", "emberfall"}, {"token", "not-a-token"}}.dump(), 404, "unknown token"},
        {"not JSON", secret, "token=" + token, 400, "malformed body"},
        {"token a number", secret, R"({"game":"emberfall","token":5})", 400, "malformed body"},
        {"no game", secret, Json{{"token", token}}.dump(), 400, "malformed body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no secret the header is left out altogether, rather than sent as an empty bearer
        // value.
        std::map<std::string, std::string> headers;
        if (!c.secret.empty())
            headers["Authorization"] = "Bearer " + c.secret;
        const HttpResult answer = client().post("/v1/sessions/redeem", c.body, headers);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json(), Json({{"error", c.error}}));
    }

    const HttpResult first = redeem(secret, token);
    ASSERT_EQ(first.status, 200) << first.body;
    const Json who = first.json();
    EXPECT_EQ(who["account"]["displayName"], "Demo Player");
    EXPECT_EQ(who["game"], Json({{"id", "emberfall"}, {"title", "Emberfall"}}));
    EXPECT_EQ(who["buildId"], currentBuild);
    // The game server learns the device only as the SHA-256 of the name given at sign-in.
    EXPECT_EQ(who["device"], crypto::sha256Hex("player-pc"));
    EXPECT_TRUE(who["session"].is_number_integer());

    const HttpResult replay = redeem(secret, token);
    // A used token stays known, hence 409; 404 is for tokens the game does not have.
    EXPECT_EQ(replay.status, 409);
    EXPECT_EQ(replay.json(), Json({{"error", "token already redeemed"}}));
}

// Pins the lifetime to the second: a token is refused at an age of 180 s and accepted at 179 s.
TEST_F(PlaySessionsTest, TokensAreShortLivedAndOnlyTheNewestCounts)
{
    const std::string secret = serverSecret("emberfall");
    const std::string expiring = tokenFor(player);
    clock.advance(seconds(180));
    EXPECT_EQ(redeem(secret, expiring).json(), Json({{"error", "token expired"}}));

    const std::string replaced = tokenFor(player);
    const std::string newest = tokenFor(player);
    // The second request replaced the first token. The answer is "unknown token" although no time
    // has passed and nobody has redeemed it.
    EXPECT_EQ(redeem(secret, replaced).json(), Json({{"error", "unknown token"}}));
    clock.advance(seconds(179));
    EXPECT_EQ(redeem(secret, newest).status, 200);

    // Renewing the secret retires the old one at once.
    const std::string renewed = serverSecret("emberfall");
    const std::string testerToken = tokenFor(tester);
    // The refusal with the retired secret leaves the token intact, as the next redeem with the
    // renewed one shows.
    EXPECT_EQ(redeem(secret, testerToken).status, 401);
    EXPECT_EQ(redeem(renewed, testerToken).status, 200);
}

// If looking up the token and marking it used were separate steps, two racers could both get 200.
// The expected result is one 200 and seven 409s.
TEST_F(PlaySessionsTest, RedeemsRacingForOneTokenLetExactlyOneThrough)
{
    const std::string secret = serverSecret("emberfall");
    const std::string token = tokenFor(player);
    constexpr int kRacers = 8;
    // Holds every thread until all eight have arrived, so that the requests overlap instead of
    // following one another.
    std::latch start(kRacers);
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The values are read after the joins.
    std::vector<int> statuses(kRacers);
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i)
        racers.emplace_back([&, i] {
            start.arrive_and_wait();
            statuses[std::size_t(i)] = redeem(secret, token).status;
        });
    for (auto& racer : racers)
        racer.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kRacers - 1);
}

TEST_F(PlaySessionsTest, OnlyAHashOfTheTokenIsStored)
{
    const std::string token = tokenFor(player);
    // Proves that the row exists in hashed form; without it, the search for the plain token below
    // could pass on an empty table.
    EXPECT_EQ(count(("SELECT COUNT(*) FROM play_sessions WHERE token_hash = '" + crypto::sha256Hex(token) + "'").c_str()), 1);
    // Nowhere in the store's files, the write-ahead log included.
    for (const char* name : {"service.db", "service.db-wal"}) {
        const auto bytes = readWholeFile(dataDir() / name);
        ASSERT_TRUE(bytes.has_value()) << name;
        EXPECT_EQ(bytes->find(token), std::string::npos) << name;
    }
}

// With one place, the steps follow it from the player to the tester and then to the third account.
// A place is held by an unredeemed token, by a redeemed session until the game server ends it, or
// by an admission waiting to be claimed.
TEST_F(PlaySessionsTest, AFullGameQueuesAndAdmitsAsPlacesFree)
{
    ASSERT_EQ(admin({"capacity", "emberfall", "1"}), 0);
    const std::string secret = serverSecret("emberfall");
    const TestSession third = addAccount("third@example.com");

    const std::string playing = tokenFor(player);
    // The estimate grows by ten minutes per position: 10 for the first in line, 20 for the second.
    const Json queued = requestSession(tester).json();
    EXPECT_EQ(queued, Json({{"token", nullptr}, {"profile", nullptr}, {"queue", {{"position", 1}, {"total", 1}, {"waitMin", 10}}}}));
    EXPECT_EQ(requestSession(third).json()["queue"], Json({{"position", 2}, {"total", 2}, {"waitMin", 20}}));
    EXPECT_EQ(poll(tester), Json({{"state", "waiting"}, {"position", 1}, {"total", 2}, {"waitMin", 10}}));

    // The player's game server takes the player in and later lets them go.
    const Json running = redeem(secret, playing).json();
    // Redeeming does not free the place; it now belongs to the running session.
    EXPECT_EQ(poll(tester)["state"], "waiting");
    // The session number comes from the redeem answer; the token is not used to end a session.
    ASSERT_EQ(gameServer("/v1/sessions/end", secret, {{"game", "emberfall"}, {"session", running["session"]}}).status, 200);
    // The admitted entry still counts in the total of 2 until it is claimed, but it no longer has
    // a position, so the third account moves up to 1.
    EXPECT_EQ(poll(tester), Json({{"state", "admitted"}, {"position", nullptr}, {"total", 2}, {"waitMin", nullptr}}));
    EXPECT_EQ(poll(third)["position"], 1);

    // The admitted launcher asks again and gets the place; a newcomer does not jump the queue.
    EXPECT_FALSE(tokenFor(tester).empty());
    EXPECT_EQ(poll(tester), Json({{"state", "gone"}}));
    // The player lined up again behind the third account, although they had played before.
    EXPECT_EQ(requestSession(player).json()["queue"]["position"], 2);

    // A token that is never redeemed gives its place back when it expires.
    for (int waited = 0; waited < 180; waited += 5) {
        // These polls run at 0, 5 and so on up to 175 s after the tester's grant, and the loop
        // leaves the clock at 180 s, where the token expires. They also keep both entries alive,
        // which would otherwise be dropped after 30 s.
        EXPECT_EQ(poll(third)["state"], "waiting") << waited;
        EXPECT_EQ(poll(player)["state"], "waiting") << waited;
        clock.advance(seconds(5));
    }
    EXPECT_EQ(poll(third)["state"], "admitted");
    EXPECT_EQ(poll(player)["position"], 1);
}

TEST_F(PlaySessionsTest, QueueEntriesEndByLeavingMissingPollsOrNotClaiming)
{
    // With no places at all everyone queues and nobody is admitted, so entries can end here only
    // by leaving or by silence.
    ASSERT_EQ(admin({"capacity", "emberfall", "0"}), 0);
    const TestSession third = addAccount("third@example.com");
    // The list holds pointers, so the sessions are not copied.
    for (const TestSession* session : std::initializer_list<const TestSession*>{&player, &tester, &third})
        ASSERT_TRUE(requestSession(*session).json()["queue"].is_object());

    ASSERT_EQ(call(player, "POST", "/v1/me/games/emberfall/queue/leave").status, 200);
    EXPECT_EQ(poll(player), Json({{"state", "gone"}}));
    EXPECT_EQ(poll(tester)["position"], 1);

    // The tester keeps polling; the third stops and is dropped after 30 s without a poll.
    clock.advance(seconds(25));
    // The third account last gave a sign of life with its request 25 s ago, so both entries still
    // count. Five seconds later it reaches 30 s and the tester's poll finds a total of 1.
    EXPECT_EQ(poll(tester)["total"], 2);
    clock.advance(seconds(5));
    EXPECT_EQ(poll(tester)["total"], 1);
    EXPECT_EQ(poll(third), Json({{"state", "gone"}}));

    // An admission that is not claimed within a minute passes the place on.
    ASSERT_TRUE(requestSession(third).json()["queue"].is_object());
    ASSERT_EQ(admin({"capacity", "emberfall", "1"}), 0);
    // This poll admits the tester and starts the minute for claiming. The tester then makes no
    // request, while the third account waits behind.
    EXPECT_EQ(poll(tester)["state"], "admitted");
    EXPECT_EQ(poll(third)["state"], "waiting");
    clock.advance(seconds(30));
    // Needed to keep the third account in the queue, since it would otherwise be silent for 60 s.
    // Its own poll after exactly 30 s still comes in time. The tester's admission is 30 s old here
    // and holds the place.
    EXPECT_EQ(poll(third)["state"], "waiting");
    clock.advance(seconds(30));
    // The admission is now 60 s old and has lapsed, so the place goes to the next in line.
    EXPECT_EQ(poll(third)["state"], "admitted");
    EXPECT_EQ(poll(tester), Json({{"state", "gone"}}));
}

TEST_F(PlaySessionsTest, CapacityOutlivesARestartAndUnlimitedLetsEveryoneIn)
{
    ASSERT_EQ(admin({"capacity", "emberfall", "1"}), 0);
    // Only the effect matters: the unredeemed token occupies the single place, also across the
    // restart.
    tokenFor(player);
    restartService();
    player = signIn("player@example.com", "player-pc");
    tester = signIn("tester@example.com", "tester-pc");
    // Being queued shows that both the limit of 1 and the player's hold on the place were kept in
    // the store.
    EXPECT_TRUE(requestSession(tester).json()["queue"].is_object());

    ASSERT_EQ(admin({"capacity", "emberfall", "unlimited"}), 0);
    // Lifting the limit admits those already in the queue, not only newcomers.
    EXPECT_EQ(poll(tester)["state"], "admitted");
    tokenFor(tester);
    tokenFor(addAccount("third@example.com"));
}

// The three calls share their checks of game and body, so one loop covers them.
TEST_F(PlaySessionsTest, QueueLeaveAndPlayedRefuseUnknownGamesAndBodies)
{
    for (const char* path : {"/queue", "/queue/leave", "/played"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(call(player, "POST", std::string("/v1/me/games/nowhere") + path).json(), Json({{"error", "unknown game"}}));
        // The text [1] is valid JSON but not an object, which is what gets refused.
        EXPECT_EQ(call(player, "POST", std::string("/v1/me/games/emberfall") + path, "[1]").json(),
                  Json({{"error", "malformed body"}}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM last_played WHERE game_id = 'nowhere'"), 0);
}

TEST_F(PlaySessionsTest, PlayedNotesTheLastPlay)
{
    // Moves the time away from the sign-ins, so that a time noted in SetUp could not pass for this
    // one.
    clock.advance(std::chrono::minutes(30));
    ASSERT_EQ(call(player, "POST", "/v1/me/games/skyreach/played").json(), Json({{"ok", true}}));
    const Json state = call(player, "GET", "/v1/me/state").json();
    // The time is the service's own, since the launcher sends none. The clock stands still between
    // the two calls, so the texts match exactly.
    EXPECT_EQ(state["games"]["skyreach"], service::isoUtc(clock.unixSeconds()));
}

// Exit code 2 means the arguments themselves are wrong, such as a negative, non-numeric or absent
// value. Code 1 means they are well formed but name a game that does not exist.
TEST_F(PlaySessionsTest, AdminCapacityAndServerSecretRefuseWhatTheyCannotDo)
{
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    const Case cases[] = {
        {{"capacity", "nowhere", "3"}, 1},  {{"capacity", "emberfall", "-1"}, 2}, {{"capacity", "emberfall", "many"}, 2},
        {{"capacity", "emberfall"}, 2},     {{"server-secret"}, 2},              {{"server-secret", "nowhere"}, 1},
        {{"capacity", "emberfall", "2"}, 0},
    };
    for (const Case& c : cases) {
        std::string output;
        EXPECT_EQ(admin(c.arguments, "", &output), c.code) << c.arguments.front() << ": " << output;
    }
}

TEST_F(PlaySessionsTest, TheDemoKeepsItsGameServersSecretsInAPrivateFile)
{
    const auto path = dataDir() / service::kDemoGameServersFile;
    // Reads the file afresh on each call. A file that cannot be read becomes JSON null, so the
    // test fails on its expectations and not on a parse error.
    const auto read = [&] { return Json::parse(readWholeFile(path).value_or("null")); };
    const Json servers = read();
    EXPECT_EQ(servers["serviceBase"], endpoints.serviceBase);
    // The comparison is exact: the owner may read and write, and neither group nor others have any
    // right.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(servers["secrets"].size(), 4u);
    // Shows that the stored secret is the one in force, not merely a text in the file.
    EXPECT_EQ(redeem(servers["secrets"]["emberfall"], tokenFor(player)).status, 200);

    restartService();
    // The secrets must survive a restart, or game servers already set up with them would be
    // refused. The service base is compared with the endpoints as they stand after the restart.
    EXPECT_EQ(read()["secrets"], servers["secrets"]);
    EXPECT_EQ(read()["serviceBase"], endpoints.serviceBase);
}

} // namespace
} // namespace cvn::test
