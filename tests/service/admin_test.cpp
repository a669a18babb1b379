// The admin command changes the store of a running service: accounts (with the
// password from standard input only), verification, bans and invitations, notices
// and notifications.

#include "process_runner.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

// These tests change the store with admin commands while the service is running, then look at the
// result from outside, through sign-ins and the account endpoints. A command is judged twice: by
// its exit code, and by what the service answers afterwards. One test starts the real program as a
// separate process, and the others use the fixture's admin helper. No restart comes between a
// command and the request that checks it, so the service has to pick up the change by itself.
class AdminTest : public ServiceTest {
protected:
    // Gives only the status of a sign-in attempt. The tests tell apart 200 for success, 401 for
    // credentials that are not accepted and, in the ban test, 403.
    int loginStatus(const std::string& email, const std::string& password)
    {
        return client().auth("/v1/auth/login", Json{{"email", email}, {"password", password}}, true).status;
    }
};

TEST_F(AdminTest, AnAccountAddedWhileTheServiceRunsCanSignIn)
{
    // Run as its own process against the store the service has open.
    const ProcessResult added = runProcess(CVN_SERVICE_BINARY,
                                           {"admin", "--data", dataDir().string(), "add-account", "--email",
                                            "New.Player@Example.com", "--name", "New Player", "--unverified"},
                                           "s3cret-pass\nignored second line\n");
    // The remaining checks mean nothing without the account, so a failed command ends the test and
    // prints its output.
    ASSERT_EQ(added.exitCode, 0) << added.output;
    // The command must not echo the password it read.
    EXPECT_EQ(added.output.find("s3cret"), std::string::npos);
    // The password is right but the address is not verified yet, and the answer is 401. The same
    // call succeeds two lines below, with verify-account as the only change between them. The
    // address was added in mixed case and signs in in lower case.
    EXPECT_EQ(loginStatus("new.player@example.com", "s3cret-pass"), 401);
    ASSERT_EQ(admin({"verify-account", "--email", "new.player@example.com"}), 0);
    EXPECT_EQ(loginStatus("new.player@example.com", "s3cret-pass"), 200);
    // Only the first input line became the password, without its line end.
    EXPECT_EQ(loginStatus("new.player@example.com", "ignored second line"), 401);
}

TEST_F(AdminTest, AccountRefusals)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Text given to the command as standard input, where add-account looks for the password.
        std::string input;
        int code;
    };
    const Case cases[] = {
        {"password on the command line", {"add-account", "--email", "a@b.c", "--name", "A", "--password", "long-enough"}, "", 2},
        {"short password", {"add-account", "--email", "a@b.c", "--name", "A"}, "short\n", 1},
        {"no password", {"add-account", "--email", "a@b.c", "--name", "A"}, "", 1},
        {"taken e-mail", {"add-account", "--email", "PLAYER@example.com", "--name", "A"}, "long-enough\n", 1},
        {"not an e-mail", {"add-account", "--email", "nobody", "--name", "A"}, "long-enough\n", 1},
        {"no name", {"add-account", "--email", "a@b.c"}, "long-enough\n", 2},
        {"unknown account", {"ban", "--email", "who@example.com"}, "", 1},
        {"unknown game", {"invite", "--email", "tester@example.com", "--game", "nope"}, "", 1},
        {"bad date", {"ban", "--email", "tester@example.com", "--until", "next tuesday"}, "", 2},
        {"not UTF-8", {"add-notice", "--message", "caf\xE9"}, "", 2},
        {"unknown verb", {"delete-everything"}, "", 2},
        {"no verb", {}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_EQ(admin(c.arguments, c.input, &output), c.code) << output;
    }
    // Two refused rows combine this address with this password, one giving it as an option and one
    // lacking a name. Neither may have left an account behind.
    EXPECT_EQ(loginStatus("a@b.c", "long-enough"), 401);
    // The ban with the unreadable date named this account. It can still sign in, so the bad date
    // was not stored as a ban without an end.
    EXPECT_EQ(loginStatus("tester@example.com", kDemoPassword), 200);
}

TEST_F(AdminTest, BansAndInvitations)
{
    ASSERT_EQ(admin({"ban", "--email", "tester@example.com", "--reason", "Spam"}), 0);
    const HttpResult banned = client().auth("/v1/auth/login", Json{{"email", "tester@example.com"}, {"password", kDemoPassword}}, true);
    // A banned account with the right password gets 403 instead of 401, and the body gives the
    // ban's details. Without --until the ban has no end, which is shown as null.
    EXPECT_EQ(banned.status, 403);
    EXPECT_EQ(banned.json(), Json({{"reason", "Spam"}, {"until", nullptr}}));
    ASSERT_EQ(admin({"unban", "--email", "tester@example.com"}), 0);

    // A ban whose end has passed no longer stops a sign-in.
    ASSERT_EQ(admin({"ban", "--email", "tester@example.com", "--until", "2020-01-01"}), 0);
    const TestSession tester = signIn("tester@example.com");

    ASSERT_EQ(admin({"invite", "--email", "tester@example.com", "--game", "skyreach"}), 0);
    // The session was opened before the invitation and sees it without signing in again.
    EXPECT_EQ(call(tester, "GET", "/v1/me/state").json()["invites"], Json::array({"skyreach"}));
    ASSERT_EQ(admin({"uninvite", "--email", "tester@example.com", "--game", "skyreach"}), 0);
    EXPECT_EQ(call(tester, "GET", "/v1/me/state").json()["invites"], Json::array());
    // Taking back an invitation that is no longer there is reported with code 1, although the same
    // command has just succeeded.
    EXPECT_EQ(admin({"uninvite", "--email", "tester@example.com", "--game", "skyreach"}), 1);
}

TEST_F(AdminTest, NoticesAndNotificationsForOneOrEveryAccount)
{
    const TestSession player = signIn("player@example.com");
    const TestSession tester = signIn("tester@example.com");
    // Both accounts fetch their waiting demo notices first. Notices are handed out once, so the
    // one added below is then at index 0.
    call(player, "GET", "/v1/me/notices");
    call(tester, "GET", "/v1/me/notices");

    // Without --email the notice is meant for everyone, and each of the two accounts gets its own
    // copy to fetch.
    ASSERT_EQ(admin({"add-notice", "--message", "Servers restart at 18:00"}), 0);
    ASSERT_EQ(admin({"add-notification", "--email", "tester@example.com", "--kind", "download", "--title", "Patch ready"}), 0);
    EXPECT_EQ(call(player, "GET", "/v1/me/notices").json()["notices"][0]["message"], "Servers restart at 18:00");
    EXPECT_EQ(call(tester, "GET", "/v1/me/notices").json()["notices"][0]["message"], "Servers restart at 18:00");
    // Notifications are not used up by reading, but the list is newest first, so the added one
    // leads it.
    EXPECT_EQ(call(tester, "GET", "/v1/me/notifications").json()["notifications"][0]["title"], "Patch ready");
    EXPECT_NE(call(player, "GET", "/v1/me/notifications").json()["notifications"][0]["title"], "Patch ready");
    // An unknown address is an error and does not turn the notification into one for every
    // account.
    EXPECT_EQ(admin({"add-notification", "--email", "who@example.com", "--title", "x"}), 1);
}

} // namespace
} // namespace cvn::test
