// `cvn play` against the real service: an installed game is started with a play
// session that its server (cvn-demo-game) redeems, and a full game queues, prints its
// place and starts by itself once a place frees; Ctrl+C while queued leaves the queue.
// The game is Hollow Tide, made live for the test and published without a build, so
// its folder needs nothing but the executable: a small script that runs the demo
// game (which quits after redeeming) and keeps its output in the game folder.
#include "support/cli_process.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGame = "hollow-tide";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class CliPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.running());
        ASSERT_TRUE(service.admin({"set-availability", "--game", kGame, "--availability", "live"}));
        ASSERT_EQ(test::runProgram(CVN_CLI_BIN, {"login", "--email", "player@example.com"}, environment(),
                                   "play-demo-1\n")
                      .code,
                  0);
        writeFile(folder / "play.sh", "#!/bin/sh\nexec \"$CVN_DEMO_GAME_BIN\" --exit-after-redeem \"$@\" "
                                      ">game-output.txt 2>&1\n");
        fs::permissions(folder / "play.sh", fs::perms::owner_all);
        writeFile(folder / ".corvane" / "manifest.json", R"({"slug":"hollow-tide"})");
        writeFile(home.path() / "data" / "CorvaneGames" / "installs.json",
                  R"({"hollow-tide":{"version":"0.1.0","executable":"play.sh","dir":")" + folder.string() + R"("}})");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = test::homeEnvironment(home.path());
        service.addTo(env);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CVN_DEMO_GAME_BIN", CVN_DEMO_GAME_BIN);
        env.insert("CVN_DEMO_GAME_CONFIG",
                   QString::fromStdString((service.dataFolder() / "game-servers.json").string()));
        return env;
    }

    std::string gameOutput() const { return readFile(folder / "game-output.txt"); }

    // Starts `cvn play` and waits until it says it waits in the queue.
    void startQueued(QProcess& cvn, QString& out)
    {
        cvn.setProcessEnvironment(environment());
        cvn.start(CVN_CLI_BIN, {"play", kGame});
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("Waiting in the queue: position 1") && waited.elapsed() < 30000) {
            cvn.waitForReadyRead(1000);
            out += QString::fromUtf8(cvn.readAllStandardOutput());
        }
        ASSERT_TRUE(out.contains("Waiting in the queue: position 1")) << out.toStdString();
    }

    test::TempDir home;
    test::ServiceProcess service{CVN_SERVICE_BIN};
    fs::path folder = home.path() / "games" / "HollowTide";
};

TEST_F(CliPlay, StartsTheGameWithASessionItsServerAccepts)
{
    const test::CliResult played = test::runProgram(CVN_CLI_BIN, {"play", kGame}, environment());
    EXPECT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_NE(played.out.find("has exited"), std::string::npos) << played.out;
    EXPECT_NE(gameOutput().find("cvn-demo-game: accepted game=hollow-tide player=Demo Player"), std::string::npos)
        << gameOutput();
}

TEST_F(CliPlay, FullGameQueuesThenStartsWhenAPlaceFrees)
{
    ASSERT_TRUE(service.admin({"capacity", kGame, "0"}));
    QProcess cvn;
    QString out;
    startQueued(cvn, out);
    ASSERT_TRUE(service.admin({"capacity", kGame, "unlimited"}));
    ASSERT_TRUE(cvn.waitForFinished(60000));
    out += QString::fromUtf8(cvn.readAllStandardOutput());
    EXPECT_EQ(cvn.exitCode(), 0) << out.toStdString() << cvn.readAllStandardError().toStdString();
    EXPECT_NE(gameOutput().find("cvn-demo-game: accepted game=hollow-tide"), std::string::npos) << gameOutput();
}

TEST_F(CliPlay, InterruptWhileQueuedLeavesTheQueue)
{
    ASSERT_TRUE(service.admin({"capacity", kGame, "0"}));
    QProcess cvn;
    QString out;
    startQueued(cvn, out);
    ::kill(static_cast<pid_t>(cvn.processId()), SIGINT);
    ASSERT_TRUE(cvn.waitForFinished(30000));
    out += QString::fromUtf8(cvn.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Leaving the queue")) << out.toStdString();
    EXPECT_EQ(cvn.exitCode(), 1);
    EXPECT_FALSE(fs::exists(folder / "game-output.txt"));
}

} // namespace
} // namespace cvn
