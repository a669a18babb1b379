// Real game processes: a probe program in the game folder's place reports the exact
// arguments, variables and working folder it was started with; the session token
// reaches it only where the catalogue says, and appears in no log, toast or other
// variable. The probe writes 1 MiB of output, so it ends only if the output is read.
#include "play_fixture.h"

#include "core/json.h"

#include "unit/install/debug_capture.h"

#include <fstream>
#include <sstream>

namespace cvn::test {
namespace {

// A distinctive value, so that finding it in a log, toast or variable can only mean that the token
// got there.
const std::string kToken = "tok-Qx8cZp1y";

// Installs the probe as the game's executable and plays it through the controller. The probe
// writes what it was started with to a JSON file, which report() reads back after play().
class GameProcessTest : public PlayFixture {
protected:
    // probeOut is declared before useProbeOut because its path is the variable's value. The
    // variable is set in this process, and the probe inherits it.
    GameProcessTest() : probeOut(dir / "probe.json"), useProbeOut("CVN_PROBE_OUT", probeOut.string())
    {
        files = {{"data/pak", "pak-v2"}, {"settings.cfg", "volume=5"}};
        installFiles(CVN_LAUNCH_PROBE_BIN);
        // The recorded path uses a backslash, yet has to lead to bin/game in the folder, so these
        // tests also cover the conversion of the separator.
        controller->installStore.recordInstall(kGameId, "1.0.0", std::nullopt, "bin\\game", 0);
        controller->settings.closeOnLaunch = true;
        controller->hooks.minimizeWindow = [this] { ++minimised; };
        // The running id is cleared again once the game ends, so it has to be caught by a listener
        // while play() is under way.
        controller->addListener([this] {
            if (controller->runningGameId == kGameId)
                sawRunning = true;
        });
    }

    // A missing or unreadable report gives a null Json, so is_object() on the result tells whether
    // the probe ran.
    Json report() const
    {
        std::ifstream in(probeOut);
        std::stringstream text;
        text << in.rdbuf();
        const auto parsed = parseJson(text.str());
        return parsed ? *parsed : Json();
    }

    std::filesystem::path probeOut;
    ScopedEnv useProbeOut;
    int minimised = 0;
    bool sawRunning = false;
};

TEST_F(GameProcessTest, DeliveryDecidesWhereTheTokenGoes)
{
    struct Case {
        const char* name;
        std::string delivery;
        std::string envName;
        std::string profile;
        Json args;
        std::optional<std::string> tokenVariable;
    };
    // The argument rows name a variable too, which must then stay unset. The profile row expects
    // the same arguments as the first, as the profile travels in a variable.
    const Case cases[] = {
        {"argument", "arg", "SESSION_TOKEN", "", Json::array({"--session", kToken}), std::nullopt},
        {"argument with profile", "arg", "SESSION_TOKEN", "eu-2", Json::array({"--session", kToken}), std::nullopt},
        {"variable named by the catalogue", "env", "HT_TICKET", "", Json::array(), "HT_TICKET"},
    };
    for (const Case& c : cases) {
        // Otherwise a probe that failed to start would go unnoticed behind the previous case's
        // report.
        std::filesystem::remove(probeOut);
        controller->games[0].sessionDelivery = c.delivery;
        controller->games[0].sessionEnvName = c.envName;
        scriptSessions({grant(kToken, c.profile)});
        play();
        const Json seen = report();
        ASSERT_TRUE(seen.is_object()) << c.name << ": the probe did not run";
        EXPECT_EQ(seen["args"], c.args) << c.name;
        EXPECT_EQ(seen["cwd"], folder()) << c.name;
        const Json& env = seen["env"];
        EXPECT_FALSE(env.contains("SESSION_TOKEN") && c.tokenVariable != "SESSION_TOKEN") << c.name;
        if (c.tokenVariable) {
            EXPECT_EQ(env.value(*c.tokenVariable, ""), kToken) << c.name;
        }
        if (c.profile.empty()) {
            EXPECT_FALSE(env.contains("rprof")) << c.name;
        } else {
            EXPECT_EQ(env.value("rprof", ""), c.profile) << c.name;
        }
        EXPECT_EQ(env.value("CVN_PROBE_OUT", ""), probeOut.string()) << c.name << ": the environment is inherited";
        // Searches for the token inside each value, not just for an equal one. When tokenVariable
        // is empty, no name equals it, so the whole environment is searched.
        for (const auto& [name, value] : env.items()) {
            if (name != c.tokenVariable) {
                EXPECT_EQ(value.get<std::string>().find(kToken), std::string::npos) << c.name << ": " << name;
            }
        }
    }
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(controller->runningGameId);
    // One for each of the three cases, since closeOnLaunch is set.
    EXPECT_EQ(minimised, 3);
}

TEST_F(GameProcessTest, TokenAppearsInNoLogToastOrDebugLine)
{
    // Created before the first play, so that the debug lines of both plays are captured.
    const DebugCapture debug;
    writeMatchingRecord(std::nullopt);
    rewriteFile("data/pak", "changed");
    scriptSessions({grant(kToken)});
    serveManifest(false); // the check fails: a log line and a toast
    play();
    // Puts back the installed content, so that the second check finds the file matching and the
    // game starts.
    rewriteFile("data/pak", "pak-v2");
    serveManifest();
    play(); // checked, adopted and started
    ASSERT_TRUE(report().is_object());

    std::ifstream log(dir / "download_errors.log");
    std::stringstream logText;
    logText << log.rdbuf();
    // Proves that the failure was logged at all; without it, the search for the token would also
    // pass on an empty log. The toasts are checked for the same reason.
    EXPECT_NE(logText.str().find("manifest failed verification"), std::string::npos);
    EXPECT_EQ(logText.str().find(kToken), std::string::npos);
    ASSERT_FALSE(toasts.empty());
    for (const Toast& toast : toasts)
        EXPECT_EQ((toast.title + toast.message.value_or("")).find(kToken), std::string::npos);
    for (const std::string& line : debug.lines())
        EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

// The install record still names the executable, so the problem comes to light only in the folder
// itself; the play must not be marked as made.
TEST_F(GameProcessTest, MissingExecutableIsReportedAsDamaged)
{
    std::filesystem::remove(std::filesystem::path(folder()) / "bin" / "game");
    scriptSessions({grant(kToken)});
    play();
    EXPECT_EQ(lastToast(), "Cannot launch / Game files look damaged. Try Repair from the gear menu.");
    EXPECT_FALSE(controller->games[0].lastPlayed);
}

TEST_F(GameProcessTest, ExecutableOutsideTheFolderIsRefusedBeforeAnyRequest)
{
    // The two parent steps lead out of the game folder. No session may be requested for such a
    // path, so the token is never issued.
    controller->installStore.recordInstall(kGameId, "1.0.0", std::nullopt, "../../probe", 0);
    scriptSessions({grant(kToken)});
    play();
    EXPECT_EQ(requests("/session"), 0u);
    EXPECT_FALSE(std::filesystem::exists(probeOut));
    EXPECT_EQ(lastToast(), "Cannot launch / Game files look damaged. Try Repair from the gear menu.");
}

TEST_F(GameProcessTest, NoExecutableRecordedMarksThePlayOnly)
{
    // An empty path means there is nothing to start: the play is still marked, but no session is
    // requested and no process runs.
    controller->installStore.recordInstall(kGameId, "1.0.0", std::nullopt, "", 0);
    play();
    EXPECT_EQ(controller->games[0].lastPlayed, "Just now");
    EXPECT_EQ(requests("/session"), 0u);
    EXPECT_FALSE(std::filesystem::exists(probeOut));
}

} // namespace
} // namespace cvn::test
