// `cvn` against two cvn-service instances on one PostgreSQL database behind nginx, the
// deployment docs/SERVICE.md describes: the launcher knows nginx's address only, and
// signs in, browses, installs (the build tree from nginx) and plays through it; the
// game's server redeems the session through nginx too.
#include "platform/game_processes.h"
#include "scale_deployment.h"
#include "support/cli_process.h"
#include "support/event_loop.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>

using namespace std::chrono_literals;

namespace cvn {
namespace {

namespace fs = std::filesystem;

// Sign-in, listing, install and play are separate runs of the program that share only the
// environment and the home folder, so their order matters and a failed step ends the test.
TEST(CliThroughNginx, SignsInBrowsesInstallsAndPlays)
{
    test::TempDir home;
    test::ScaleDeployment deployment;
    ASSERT_EQ(deployment.failure(), "");
    QProcessEnvironment env = test::homeEnvironment(home.path());
    const QString base = QString::fromStdString(deployment.base());
    env.insert("CVN_SERVICE_BASE", base);
    env.insert("CVN_DOWNLOAD_BASE", base + "/downloads");
    env.insert("CVN_CA_FILE", QString::fromStdString(deployment.caFile().string()));
    env.insert("CVN_PUBLIC_KEY", QString::fromStdString(deployment.publicKey()));
    // The demo game's server settings, pointed at nginx.
    nlohmann::json servers;
    std::ifstream(deployment.instance(0).dataDir / "game-servers.json") >> servers;
    servers["serviceBase"] = deployment.base();
    // The copy goes into the home folder and leaves the instance's own file unchanged. The
    // temporary stream closes at the end of this statement, so the file is complete before any
    // command runs.
    std::ofstream(home.path() / "game-servers.json") << servers.dump();
    env.insert("CVN_DEMO_GAME_CONFIG", QString::fromStdString((home.path() / "game-servers.json").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Takes env by reference and starts a new process on each call, so the variables have to be
    // set before the first call.
    const auto cvn = [&](const QStringList& arguments, const std::string& input = {}) {
        return test::runProgram(CVN_CLI_BIN, arguments, env, input);
    };

    const test::CliResult login = cvn({"login", "--email", "player@example.com"}, "play-demo-1\n");
    ASSERT_EQ(login.code, 0) << login.out << login.err;
    const test::CliResult games = cvn({"games", "--json"});
    ASSERT_EQ(games.code, 0) << games.err;
    EXPECT_NE(games.out.find("\"emberfall\""), std::string::npos) << games.out;
    const test::CliResult installed = cvn({"install", "emberfall"});
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
    EXPECT_NE(installed.out.find("Installed: Emberfall is ready to play."), std::string::npos) << installed.out;

    // Started directly and not through the helper above, because the test has to find and stop the
    // game while this command is still running.
    QProcess play;
    play.setProcessEnvironment(env);
    play.start(CVN_CLI_BIN, {"play", "emberfall"});
    // Symbolic links in the temporary path are resolved, so the process search gets the
    // executable's real path.
    const fs::path game = fs::canonical(home.path()) / "CorvaneGames" / "Emberfall" / "cvn-demo-game";
    std::optional<platform::ProcessId> started;
    // Either instance may take the request, so both logs are added up, read afresh on each call.
    const auto redeemed = [&] {
        return deployment.requestsLogged(0, "POST /v1/sessions/redeem 200")
            + deployment.requestsLogged(1, "POST /v1/sessions/redeem 200");
    };
    // Finding the process is not enough: a SIGTERM before the redeem is logged could end the game
    // too early. An early exit of the command also ends the wait, and the checks below then report
    // it.
    test::pumpUntil([&] {
        if (!started)
            started = platform::findProcess(game.string());
        return (started && redeemed() > 0) || play.state() == QProcess::NotRunning;
    }, 120s);
    ASSERT_TRUE(started) << play.readAllStandardOutput().toStdString() << play.readAllStandardError().toStdString();
    // One success on either instance gives 1; one on each would give 2 and fail.
    EXPECT_EQ(redeemed(), 1) << "the game's server took the session in";
    ::kill(static_cast<pid_t>(*started), SIGTERM);
    test::pumpUntil([&] { return play.state() == QProcess::NotRunning; }, 30s);
    const std::string out = play.readAllStandardOutput().toStdString();
    EXPECT_EQ(play.exitCode(), 0) << out << play.readAllStandardError().toStdString();
    EXPECT_NE(out.find("Emberfall has exited"), std::string::npos) << out;
    // Both instances answered the launcher.
    EXPECT_GT(deployment.requestsLogged(0, "GET /v1/me/"), 0);
    // Checked apart because a sum would hide an idle instance: 9 and 0 must fail.
    EXPECT_GT(deployment.requestsLogged(1, "GET /v1/me/"), 0);
}

} // namespace
} // namespace cvn
