// Applying the account feeds to the controller: last plays, missions, invites, bans
// with their announcements; the player counts from a real server; and the account
// actions when nobody is signed in.
#include "catalogue_fixture.h"

#include "support/task_runner.h"
#include "support/tls_test_server.h"

namespace cvn {
namespace {

using test::liveGame;

// Starts with three games of which only the second is installed, so that lifting a ban can be seen
// to lead to two different statuses.
class AccountStateTest : public test::CatalogueTest {
protected:
    AccountStateTest()
    {
        controller->games = {liveGame("a", "Alpha"), liveGame("b", "Bravo"), liveGame("c", "Charlie")};
        controller->installStore.recordInstall("b", "1.0", std::nullopt, "b.exe", 0);
        // Set by hand to agree with the record just made in the store.
        controller->games[1].status = GameStatus::installed;
    }

    // Gives each id a ban without an end time and with a reason made from the id, so "b" gets
    // "Reason b" and a toast can be traced to its ban.
    AccountState stateWithBans(std::set<std::string> banned)
    {
        AccountState state;
        for (const std::string& id : banned)
            state.gameBans[id] = BanState{"Reason " + id, std::nullopt};
        return state;
    }

    std::vector<std::string> toastTitles() const
    {
        std::vector<std::string> titles;
        for (const Toast& toast : toasts)
            titles.push_back(toast.title);
        return titles;
    }
};

TEST_F(AccountStateTest, LastPlaysOfKnownGamesBecomeRelativeTimes)
{
    controller->games[2].lastPlayed = "before";
    AccountState state;
    // The fixture's clock stands at 08:00 UTC on 15 January 2027, so 07:55 on that day is "5
    // minutes ago".
    state.lastPlayedAt = {{"a", "2027-01-14T02:00:00Z"}, // 30 hours before the clock's now
                          {"b", "2027-01-15T07:55:00Z"},
                          {"c", "not a time"},
                          {"unknown", "2027-01-15T07:00:00Z"}};
    feeds->applyAccountState(state);
    EXPECT_EQ(controller->games[0].lastPlayed, "Yesterday");
    EXPECT_EQ(controller->games[1].lastPlayed, "5 minutes ago");
    EXPECT_EQ(controller->games[2].lastPlayed, "before") << "an unreadable time changes nothing";
    // The id that is not in the list is ignored and adds no game.
    EXPECT_EQ(controller->games.size(), 3u);
}

TEST_F(AccountStateTest, EachAnswerReplacesMissionsBansAndInvites)
{
    AccountState first;
    // The first answer fills all three fields, so that the empty answer after it has something to
    // clear.
    first.missionProgress = {{7, {3, false}}, {8, {1, true}}};
    first.invites = {"a"};
    first.accountBan = BanState{"Cheating", "2030-01-01T00:00:00Z"};
    feeds->applyAccountState(first);
    EXPECT_EQ(controller->missionProgress, first.missionProgress);
    EXPECT_EQ(controller->invites, std::set<std::string>{"a"});
    EXPECT_EQ(controller->accountBan, first.accountBan);

    feeds->applyAccountState(AccountState{});
    EXPECT_TRUE(controller->missionProgress.empty());
    ASSERT_TRUE(controller->invites) << "an answer without invites is an empty list, not an unknown one";
    EXPECT_TRUE(controller->invites->empty());
    EXPECT_FALSE(controller->accountBan);
    // Each answer notifies once, the empty one included.
    EXPECT_EQ(notifications, 2);
}

TEST_F(AccountStateTest, GameBansSetTheStatusAndAreAnnouncedOncePerGameAfterTheFirstAnswer)
{
    feeds->applyAccountState(stateWithBans({"a"}));
    EXPECT_EQ(controller->games[0].status, GameStatus::banned);
    EXPECT_TRUE(toasts.empty()) << "bans that exist at sign-in are not announced";

    // The ban on "a" is already known and stays quiet. "ghost" is not in the games list, so its
    // toast falls back to the id where "b" shows the title Bravo.
    feeds->applyAccountState(stateWithBans({"a", "b", "ghost"}));
    EXPECT_EQ(controller->games[1].status, GameStatus::banned);
    EXPECT_EQ(toastTitles(), (std::vector<std::string>{"You've been banned from Bravo", "You've been banned from ghost"}));
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].message, "Reason b");

    feeds->applyAccountState(stateWithBans({"a", "b", "ghost"}));
    EXPECT_EQ(toasts.size(), 2u) << "each ban is announced once";

    // An answer without bans lifts them all. "a" has no install record and becomes notInstalled,
    // while "b" has one and becomes installed again.
    feeds->applyAccountState(stateWithBans({}));
    EXPECT_EQ(controller->games[0].status, GameStatus::notInstalled);
    EXPECT_EQ(controller->games[1].status, GameStatus::installed) << "the install state comes back";
    // The previous answer had dropped this ban, so it no longer counts as announced.
    feeds->applyAccountState(stateWithBans({"a"}));
    EXPECT_EQ(toastTitles().back(), "You've been banned from Alpha") << "a ban that comes back is new again";
}

TEST_F(AccountStateTest, TheAccountBanScreenIsShownOncePerRun)
{
    AccountState banned;
    banned.accountBan = BanState{"Cheating", std::nullopt};
    feeds->applyAccountState(banned);
    feeds->applyAccountState(banned);
    EXPECT_EQ(accountBansShown, std::vector<BanState>{*banned.accountBan});
}

TEST_F(AccountStateTest, WithoutASessionTheAccountRequestsChangeNothing)
{
    controller->notifications = {Notification{1, "info", "One", {}, false}, Notification{2, "reward", "Two", {}, true}};
    controller->missionProgress = {{7, {3, false}}};
    int adoptions = 0;
    controller->services.adoptInstalledGames = [&adoptions] { ++adoptions; };

    // The fallback of true makes a task that gave no result fail here; only a real false passes.
    EXPECT_FALSE(test::runTask(feeds->claimMission(7)).value.value_or(true));
    EXPECT_EQ(controller->missionProgress.at(7), (MissionState{3, false}));
    const auto notices = test::runTask(feeds->fetchNotices());
    ASSERT_TRUE(notices.value);
    // There are two layers: the outer optional says the task finished with a result, the inner one
    // is empty because there was no answer to give.
    EXPECT_FALSE(notices.value->has_value());
    const auto list = test::runTask(feeds->fetchNotifications());
    ASSERT_TRUE(list.value);
    EXPECT_FALSE(list.value->has_value());
    // The requests above may have notified, so only the change from here on is compared.
    const int before = notifications;
    ASSERT_TRUE(test::runTask(test::finished(feeds->refreshAccountState())).done);
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(adoptions, 1) << "the adoption decides for itself";

    // Marking as read works on the local list even without a session. It keeps the texts and
    // notifies once for the whole list, not once per entry.
    feeds->markAllNotificationsRead();
    EXPECT_TRUE(controller->notifications[0].read);
    EXPECT_EQ(controller->notifications[0].title, "One");
    EXPECT_EQ(notifications, before + 1);
}

// Bases are constructed in the order they are listed, so putting the server in a base of its own,
// named first, has it running before CatalogueTest asks for its address and certificate file. It
// is also destroyed last, after the client that talks to it.
struct ServerFirst {
    test::TlsTestServer server;
};

class PlayerCountsTest : public ServerFirst, public test::CatalogueTest {
protected:
    PlayerCountsTest() : CatalogueTest(server.baseUrl(), server.caFile().string()) {}
};

TEST_F(PlayerCountsTest, AGoodAnswerReplacesTheCountsAndAnyFailureEmptiesThem)
{
    struct Case {
        int status;
        const char* body;
        std::map<std::string, std::int64_t> expected;
    };
    // Fractions are cut off, so 12.9 gives 12, and null counts as 0. A count given as text makes
    // the whole answer unusable, as does any of the other failures. The good answer in the middle
    // shows that a failure does not stick.
    const Case cases[] = {
        {200, R"({"games":{"a":{"online":12.9},"b":{"online":null}}})", {{"a", 12}, {"b", 0}}},
        {500, R"({"games":{"a":{"online":3}}})", {}},
        {200, R"({"games":{"a":{"online":"3"}}})", {}},
        {200, R"({"games":{"a":{"online":4}}})", {{"a", 4}}},
        {200, R"({"games":null})", {}},
        {200, "not json", {}},
    };
    for (const Case& c : cases) {
        server.route("GET", "/v1/stats", test::CannedResponse{c.status, {}, c.body});
        // An old entry is put in before each request, so an empty result proves that the counts
        // were cleared and not just left alone.
        controller->playerCounts = {{"stale", 1}};
        const int before = notifications;
        ASSERT_TRUE(test::runTask(test::finished(feeds->refreshPlayerCounts())).done);
        EXPECT_EQ(controller->playerCounts, c.expected) << c.body;
        // The screens are told once per request, after a failure too.
        EXPECT_EQ(notifications, before + 1);
    }
}

} // namespace
} // namespace cvn
