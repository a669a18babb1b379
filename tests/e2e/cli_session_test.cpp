/*
 * Runs cvn against a service process and checks signing in, staying signed in and signing out by
 * exit codes, printed text and files. Each call is a new process, so a session lasts from one call
 * to the next only through what is kept outside the process, such as the vault folder under home.
 * The fixture is built anew for each test, so no test sees another's login.
 */
#include "support/cli_process.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cvn {
namespace {

using test::CliResult;

class CliAgainstService : public ::testing::Test {
protected:
    CliResult cvn(const QStringList& arguments, const std::string& input = {})
    {
        QProcessEnvironment env = test::homeEnvironment(home.path());
        env.insert("CVN_DEBUG_LOG", QString::fromStdString((home.path() / "debug.log").string()));
        service.addTo(env);
        return test::runProgram(CVN_CLI_BIN, arguments, env, input);
    }

    // Declared before service, so the service is destroyed first and its folder-owning neighbour
    // after it.
    test::TempDir home;
    test::ServiceProcess service{CVN_SERVICE_BIN};
};

TEST_F(CliAgainstService, LoginWhoamiLogout)
{
    ASSERT_TRUE(service.running());
    // Exit code 3 is the answer without a session; a refused login gives 1 instead.
    EXPECT_EQ(cvn({"whoami"}).code, 3);

    CliResult login = cvn({"login", "--email", "player@example.com"}, "play-demo-1\n");
    ASSERT_EQ(login.code, 0) << login.err;
    EXPECT_EQ(login.out, "Signed in as Demo Player\n");

    CliResult who = cvn({"whoami"});
    EXPECT_EQ(who.code, 0) << who.err;
    EXPECT_EQ(who.out, "Demo Player\n");

    EXPECT_EQ(cvn({"logout"}).out, "Signed out.\n");
    EXPECT_EQ(cvn({"whoami"}).code, 3);
    // Checked apart from whoami, whose exit code does not show whether the token file is gone.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "vault/refreshToken"));
}

TEST_F(CliAgainstService, EachRefusalPrintsTheSignInText)
{
    ASSERT_TRUE(service.running());
    struct Case {
        const char* email;
        const char* password;
        const char* text;
    };
    // The last two use the password that works for other accounts, so the expected text depends on
    // the account.
    const Case cases[] = {
        {"player@example.com", "wrong", "Invalid email or password.\n"},
        {"banned@example.com", "play-demo-1",
         "This account has been suspended — Cheating / third-party tools · Until Jan 1, 2030\n"},
        {"unverified@example.com", "play-demo-1",
         "Confirm your email first: open the link we sent to your inbox, then sign in.\n"},
    };
    for (const Case& c : cases) {
        CliResult result = cvn({"login", "--email", c.email}, std::string(c.password) + "\n");
        EXPECT_EQ(result.code, 1) << c.email;
        EXPECT_EQ(result.err, c.text) << c.email;
    }
}

TEST_F(CliAgainstService, NotRememberedSignInLeavesNothingBehind)
{
    ASSERT_TRUE(service.running());
    // The login must succeed first, or the 3 below would prove nothing about remembering.
    ASSERT_EQ(cvn({"login", "--email", "tester@example.com", "--no-remember"}, "play-demo-1\n").code, 0);
    EXPECT_EQ(cvn({"whoami"}).code, 3);
}

TEST_F(CliAgainstService, TheDebugOutputNeverHoldsThePasswordOrTokens)
{
    ASSERT_TRUE(service.running());
    ASSERT_EQ(cvn({"login", "--email", "player@example.com"}, "play-demo-1\n").code, 0);
    ASSERT_EQ(cvn({"whoami"}).code, 0);
    const std::string token = [&] {
        std::ifstream in(home.path() / "vault/refreshToken");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    // An empty string is found in any text, so the last search needs a real token.
    ASSERT_FALSE(token.empty());
    std::ifstream in(home.path() / "debug.log");
    const std::string debug((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows that the log was written; a missing log would pass both searches below.
    EXPECT_NE(debug.find("auth: session restored for player@example.com"), std::string::npos) << debug;
    EXPECT_EQ(debug.find("play-demo-1"), std::string::npos);
    EXPECT_EQ(debug.find(token), std::string::npos);
}

} // namespace
} // namespace cvn
