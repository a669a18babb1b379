// cvn-demo-game, really started (offscreen) against the service: it finds its session
// as the launcher hands it over, redeems it once, and never prints the token. Its
// settings reader is checked on its own for what it refuses.
#include "core/files.h"
#include "demo_game/demo_game_settings.h"
#include "process_runner.h"
#include "service/demo/demo_game_servers.h"
#include "service_fixture.h"

namespace cvn::test {
namespace {

using demo_game::DemoGameSettings;

// Each test here has the running service issue a token for the signed-in player, passes it to a
// separate game process, and judges that process by its exit code and printed output.
class DemoGameTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the sign-in, because signIn belongs to it and the
        // player has to exist before a test body asks for a token.
        ServiceTest::SetUp();
        player = signIn("player@example.com");
    }

    std::string sessionBody(const std::string& game)
    {
        // The build id is looked up when the request is made, so the body names whatever build is
        // current for that game instead of a fixed one.
        return Json{{"buildId", currentBuildOf(game)}, {"queue", 1}}.dump();
    }

    std::string token(const std::string& game)
    {
        // A refusal carries no token text, so the conversion to std::string throws and the test
        // stops here instead of starting a game with an empty token.
        return call(player, "POST", "/v1/me/games/" + game + "/session", sessionBody(game)).json()["token"];
    }

    // Runs the demo game in folder with extra environment variables and arguments.
    ProcessResult play(const std::filesystem::path& folder, std::vector<std::string> environment,
                       const std::vector<std::string>& arguments)
    {
        // env reads its options first, then NAME=VALUE pairs, then the program. -C makes folder
        // the working directory, where the game looks for .corvane/manifest.json, and -u drops
        // values inherited from the shell running the tests, so a stray SESSION_TOKEN cannot
        // decide the outcome.
        std::vector<std::string> command{"-C", folder.string(), "-u", "SESSION_TOKEN", "-u", "rprof",
                                         "QT_QPA_PLATFORM=offscreen",
                                         "CVN_DEMO_GAME_CONFIG=" + (dataDir() / service::kDemoGameServersFile).string()};
        // The test's own variables follow the -u options. env removes first and assigns
        // afterwards, so a SESSION_TOKEN given here reaches the game.
        command.insert(command.end(), environment.begin(), environment.end());
        // The first word without an equals sign is what env runs, so no assignment may come after
        // this point; what follows goes to the game as its arguments.
        command.push_back(CVN_DEMO_GAME_BINARY);
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back("--exit-after-redeem");
        // env replaces itself with the game, so the exit code that comes back is the game's own.
        return runProcess("/usr/bin/env", command);
    }

    TestSession player;
};

TEST_F(DemoGameTest, RedeemsTheSessionHandedOverByArgumentOrEnvironmentOnce)
{
    TempDir folder;
    const std::string byArgument = token("emberfall");
    const ProcessResult first = play(folder.path(), {}, {"--session", byArgument, "--game", "emberfall"});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // The newline belongs to the expected text: it pins the end of the line, so anything printed
    // after the player's name would fail the test.
    EXPECT_NE(first.output.find("cvn-demo-game: accepted game=emberfall player=Demo Player\n"), std::string::npos)
        << first.output;
    EXPECT_EQ(first.output.find(byArgument), std::string::npos);

    // The same token goes to a fresh process that remembers nothing of the first run, so the
    // refusal has to come from what the service recorded.
    const ProcessResult replay = play(folder.path(), {}, {"--session", byArgument, "--game", "emberfall"});
    EXPECT_EQ(replay.exitCode, 1);
    EXPECT_NE(replay.output.find("refused game=emberfall (token already redeemed)"), std::string::npos) << replay.output;
    EXPECT_EQ(replay.output.find(byArgument), std::string::npos);

    // By the environment, with the game named by the manifest the launcher keeps in the folder.
    std::filesystem::create_directories(folder.path() / ".corvane");
    ASSERT_TRUE(writeFileAtomically(folder.path() / ".corvane" / "manifest.json", R"({"slug":"skyreach","version":"0.9.4"})"));
    const std::string byEnvironment = token("skyreach");
    // With no arguments at all, the token can come only from SESSION_TOKEN and the game only from
    // the manifest's slug, skyreach.
    const ProcessResult second = play(folder.path(), {"SESSION_TOKEN=" + byEnvironment, "rprof=eu-1"}, {});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("accepted game=skyreach player=Demo Player"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find(byEnvironment), std::string::npos);
}

TEST_F(DemoGameTest, ClosingTheGameFreesItsPlace)
{
    // With room for one player in emberfall, a session left open by the first run would keep the
    // next player out.
    ASSERT_EQ(admin({"capacity", "emberfall", "1"}), 0);
    TempDir folder;
    ASSERT_EQ(play(folder.path(), {}, {"--session", token("emberfall"), "--game", "emberfall"}).exitCode, 0);
    // The game ended its session when it closed, so the one place is free again.
    const TestSession tester = signIn("tester@example.com", "tester-pc");
    // A second player on another machine asks for the place. A token that is text shows the
    // request was let in; a reply without one gives null, and is_string is false.
    EXPECT_TRUE(call(tester, "POST", "/v1/me/games/emberfall/session", sessionBody("emberfall")).json()["token"].is_string());
}

TEST(DemoGameSettingsTest, FindsWhatItNeedsOrSaysWhatIsMissing)
{
    const std::string servers =
        R"({"serviceBase":"https://127.0.0.1:4000","caFile":"/ca.pem","secrets":{"emberfall":"s3cret"}})";
    // One row: the arguments, plus maps that stand in for the process environment and the disk, so
    // no real variable or file can affect the result.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::map<std::string, std::string> files;
        std::string tokenOrProblem; // the token when read, else a piece of the message
    };
    const std::map<std::string, std::string> config{{"CVN_DEMO_GAME_CONFIG", "/servers.json"}};
    const std::map<std::string, std::string> configFile{{"/servers.json", servers}};
    // The first five rows are read successfully and the rest are refused. Wrong types count as
    // absent: a slug of 5 gives "Unknown game", and a config of "{" is reported as a missing
    // secret for emberfall.
    const Case cases[] = {
        {"argument", {"--session", "tok-a", "--game", "emberfall"}, config, configFile, "tok-a"},
        {"environment", {"--game", "emberfall"}, {{"SESSION_TOKEN", "tok-b"}, {"CVN_DEMO_GAME_CONFIG", "/servers.json"}},
         configFile, "tok-b"},
        {"named variable", {"--session-env", "MY_TOKEN", "--game", "emberfall"},
         {{"MY_TOKEN", "tok-c"}, {"CVN_DEMO_GAME_CONFIG", "/servers.json"}}, configFile, "tok-c"},
        {"game from the manifest", {"--session", "tok-d"}, config,
         {{"/servers.json", servers}, {".corvane/manifest.json", R"({"slug":"emberfall"})"}}, "tok-d"},
        {"config by argument", {"--session", "tok-e", "--game", "emberfall", "--config", "/servers.json"}, {}, configFile,
         "tok-e"},
        {"no token", {"--game", "emberfall"}, config, configFile, "No session"},
        {"empty token", {"--session", "", "--game", "emberfall"}, config, configFile, "No session"},
        {"no game", {"--session", "tok"}, config, configFile, "Unknown game"},
        {"manifest without slug", {"--session", "tok"}, config,
         {{"/servers.json", servers}, {".corvane/manifest.json", R"({"slug":5})"}}, "Unknown game"},
        {"no config", {"--session", "tok", "--game", "emberfall"}, {}, configFile, "No game server settings"},
        {"no secret for the game", {"--session", "tok", "--game", "skyreach"}, config, configFile,
         "No server secret for skyreach"},
        {"config not JSON", {"--session", "tok", "--game", "emberfall"}, config, {{"/servers.json", "{"}},
         "No server secret for emberfall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader gets its two lookups as functions. Both answer nullopt for a name or path the
        // row does not list, which is how the reader learns that something is absent.
        const auto read = demo_game::readDemoGameSettings(
            c.arguments,
            [&](const std::string& name) {
                const auto it = c.environment.find(name);
                return it == c.environment.end() ? std::nullopt : std::optional(it->second);
            },
            [&](const std::string& path) {
                const auto it = c.files.find(path);
                return it == c.files.end() ? std::nullopt : std::optional(it->second);
            });
        // The result holds either settings or a message. A row that lands in the wrong branch
        // still fails, since "No session" is no token and "tok-a" is not part of a message.
        if (const auto* settings = std::get_if<DemoGameSettings>(&read)) {
            EXPECT_EQ(settings->token, c.tokenOrProblem);
            // The rows that can be read all lead to emberfall, also the one that names its game
            // only in the manifest, so these values are fixed.
            EXPECT_EQ(settings->gameId, "emberfall");
            EXPECT_EQ(settings->servers.secret, "s3cret");
            EXPECT_EQ(settings->servers.serviceBase, "https://127.0.0.1:4000");
        } else {
            const std::string& problem = std::get<std::string>(read);
            EXPECT_NE(problem.find(c.tokenOrProblem), std::string::npos) << problem;
            // The message may be shown to a user, so it must not carry the secret from the config,
            // whichever setting was missing.
            EXPECT_EQ(problem.find("s3cret"), std::string::npos);
        }
    }
}

} // namespace
} // namespace cvn::test
