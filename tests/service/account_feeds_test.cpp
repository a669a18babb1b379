// The account feeds and actions of the demo accounts: state, notices handed out once,
// notifications and their read marks, mission claims, bans reaching a live session,
// and diagnostics.
#include <sstream>

#include "service/admin.h"
#include "service/common/utc_time.h"
#include "service/storage/sqlite_database.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

class AccountFeedsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The base class has to set up the service first, because signing in already calls it.
        ServiceTest::SetUp();
        player = signIn("player@example.com");
    }

    // Expects 200 and shows the path and body when it is not. Tests that look for a refusal use
    // call() or claim() instead, which leave the status to them.
    Json get(const TestSession& session, const std::string& path)
    {
        const HttpResult answer = call(session, "GET", path);
        EXPECT_EQ(answer.status, 200) << path << " " << answer.body;
        return answer.json();
    }

    HttpResult claim(const TestSession& session, int mission)
    {
        return call(session, "POST", "/v1/me/missions/" + std::to_string(mission) + "/claim");
    }

    // Runs the admin command inside the test process, on the data folder and clock of the running
    // service, and returns its exit code. The output is dropped.
    int admin(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--data", dataDir().string()});
        std::istringstream in;
        std::ostringstream out, err;
        return service::runAdmin(arguments, in, out, err, clock);
    }

    TestSession player;
};

TEST_F(AccountFeedsTest, StateListsPlaysMissionsBansAndInvites)
{
    const Json state = get(player, "/v1/me/state");
    // The clock does not move between sign-in and this line, so the time of play can be compared
    // exactly: 30 hours before now.
    EXPECT_EQ(state["games"]["emberfall"], service::isoUtc(clock.unixSeconds() - 30 * 3600));
    EXPECT_EQ(state["missions"]["101"], Json({{"progress", 3}, {"claimed", false}}));
    EXPECT_EQ(state["missions"]["103"], Json({{"progress", 1}, {"claimed", true}}));
    // A mission with no progress is still listed, with 0 and false, so a reader need not treat it
    // as a missing entry.
    EXPECT_EQ(state["missions"]["201"], Json({{"progress", 0}, {"claimed", false}}));
    // No account ban is null, while no game bans is an empty object; the two absences look
    // different.
    EXPECT_TRUE(state["ban"].is_null());
    EXPECT_EQ(state["gameBans"], Json::object());
    EXPECT_EQ(state["invites"], Json::array({"skyreach"}));

    // An account with no plays and no invites gets empty containers, not null or missing members.
    const Json tester = get(signIn("tester@example.com"), "/v1/me/state");
    EXPECT_EQ(tester["invites"], Json::array());
    EXPECT_EQ(tester["games"], Json::object());
}

TEST_F(AccountFeedsTest, BansMadeWhileSignedInShowInTheState)
{
    // The player signed in during SetUp, before this ban. It can show below only if bans are
    // looked up on each request and not remembered from sign-in.
    ASSERT_EQ(admin({"ban", "--email", "player@example.com", "--game", "emberfall", "--reason", "Griefing"}), 0);
    Json state = get(player, "/v1/me/state");
    // A ban made without --until has no end, which the state gives as null. It also blocks
    // claiming mission 101.
    EXPECT_EQ(state["gameBans"], Json({{"emberfall", {{"reason", "Griefing"}, {"until", nullptr}}}}));
    EXPECT_EQ(claim(player, 101).json(), Json({{"error", "banned"}}));

    ASSERT_EQ(admin({"ban", "--email", "player@example.com", "--until", "2031-01-01T00:00:00Z"}), 0);
    state = get(player, "/v1/me/state");
    // The reason was left out and becomes null. A banned account can still read its state, since
    // get() expects 200, but its claims are refused.
    EXPECT_EQ(state["ban"], Json({{"reason", nullptr}, {"until", "2031-01-01T00:00:00Z"}}));
    EXPECT_EQ(claim(player, 102).status, 403);

    // A ban whose end has passed is no longer listed.
    ASSERT_EQ(admin({"ban", "--email", "player@example.com", "--game", "emberfall", "--until", "2000-01-01"}), 0);
    // The first emberfall ban had no end, so the one above has to take its place for the list to
    // become empty. The account ban would run until 2031 and has to be lifted.
    ASSERT_EQ(admin({"unban", "--email", "player@example.com"}), 0);
    state = get(player, "/v1/me/state");
    EXPECT_TRUE(state["ban"].is_null());
    EXPECT_EQ(state["gameBans"], Json::object());
}

TEST_F(AccountFeedsTest, EachNoticeIsHandedOutOncePerAccount)
{
    const Json first = get(player, "/v1/me/notices");
    EXPECT_EQ(first, Json({{"notices",
                            {{{"kind", "info"}, {"message", "Welcome to the Corvane Games demo service."}},
                             {{"kind", "reward"}, {"message", "Season 4 rewards are waiting in Emberfall."}}}}}));
    // Reading the list is itself what marks the notices as handed out; no separate call confirms
    // them.
    EXPECT_EQ(get(player, "/v1/me/notices"), Json({{"notices", Json::array()}}));

    // Another account still gets the notice for everyone, but not the player's own.
    const TestSession tester = signIn("tester@example.com");
    EXPECT_EQ(get(tester, "/v1/me/notices")["notices"].size(), 1u);

    // A notice may have a kind and no message, which then arrives as null.
    ASSERT_EQ(admin({"add-notice", "--email", "player@example.com", "--kind", "maintenance"}), 0);
    EXPECT_EQ(get(player, "/v1/me/notices"), Json({{"notices", {{{"kind", "maintenance"}, {"message", nullptr}}}}}));
    // The tester has already taken the welcome notice, and the new one is addressed to the player
    // alone.
    EXPECT_EQ(get(tester, "/v1/me/notices")["notices"].size(), 0u);
}

TEST_F(AccountFeedsTest, NotificationsNewestFirstAndMarkedReadPerAccount)
{
    const Json list = get(player, "/v1/me/notifications")["notifications"];
    // Stops the test here when the count is wrong, since the lines below index into the list.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["title"], "Iron Circuit servers are under maintenance");
    EXPECT_EQ(list[0]["createdAt"], service::isoUtc(clock.unixSeconds() - 20 * 60));
    EXPECT_EQ(list[2]["kind"], "reward");
    // One notification is already read in the demo data, so the read marks are seen to differ
    // before the call that sets them all.
    EXPECT_EQ(list[2]["read"], true);
    for (const auto& n : list) {
        EXPECT_TRUE(n["id"].is_number_integer());
        EXPECT_TRUE(n["kind"].is_string() && n["title"].is_string() && n["createdAt"].is_string());
    }

    const HttpResult marked = call(player, "POST", "/v1/me/notifications/read");
    EXPECT_EQ(marked.status, 200);
    const Json after = get(player, "/v1/me/notifications");
    for (const auto& n : after["notifications"])
        EXPECT_EQ(n["read"], true) << n["title"];

    // The tester signs in after the player has marked everything read, so marks shared between
    // accounts would show up here.
    const Json testerList = get(signIn("tester@example.com"), "/v1/me/notifications")["notifications"];
    ASSERT_EQ(testerList.size(), 2u);
    for (const auto& n : testerList)
        EXPECT_EQ(n["read"], false);
}

TEST_F(AccountFeedsTest, Claims)
{
    struct Case {
        int mission;
        int status;
        const char* error; // nullptr: accepted
    };
    // The order counts: the second claim of 101 is refused only because the first one went
    // through.
    const Case cases[] = {
        {101, 200, nullptr},            // progress 3 of 3
        {101, 409, "already claimed"},  // the same again
        {102, 409, "mission not complete"},
        {103, 409, "already claimed"},  // claimed in the demo data
        {999, 404, "unknown mission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        const HttpResult answer = claim(player, c.mission);
        EXPECT_EQ(answer.status, c.status);
        if (c.error) {
            EXPECT_EQ(answer.json(), Json({{"error", c.error}}));
        }
    }
    // Claiming sets the mark and leaves the progress at 3; nothing is used up.
    EXPECT_EQ(get(player, "/v1/me/state")["missions"]["101"], Json({{"progress", 3}, {"claimed", true}}));
    // Claims are the account's own.
    EXPECT_EQ(claim(signIn("tester@example.com"), 101).json(), Json({{"error", "mission not complete"}}));
}

TEST_F(AccountFeedsTest, DiagnosticsAreStoredWithTheAccount)
{
    const std::string record = R"({"kind":"download","launcher":"1.0.15","game":"emberfall","outcome":"fatal"})";
    EXPECT_EQ(call(player, "POST", "/v1/me/diagnostics", record).status, 200);
    // This record goes to the public path without a session, so it is stored with no account.
    EXPECT_EQ(client().post("/v1/diagnostics", R"({"kind":"selfupdate","outcome":"completed"})").status, 200);

    service::SqliteDatabase db(dataDir() / "service.db");
    // The guard is declared before the query so that the statement is destroyed first and the lock
    // is let go last.
    auto guard = db.lock();
    // The first column is 0 for a row that has an account and 1 for one that has none. Ordering by
    // id puts the signed record first.
    auto rows = db.query("SELECT account_id IS NULL, body FROM diagnostics ORDER BY id");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 0);
    EXPECT_EQ(Json::parse(rows.text(1))["game"], "emberfall");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer(0), 1);
    // No third row: each post stored exactly one record.
    EXPECT_FALSE(rows.step());
}

} // namespace
} // namespace cvn::test
