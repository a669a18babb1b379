// Install jobs through `cvn` against the real reference service: a demo game is
// installed from nothing, updated after `demo-update`, repaired after a file was
// damaged and moved; a game folder that cannot be created stops the install at once;
// on a throttled service a download is paused with Ctrl+C, killed with SIGKILL,
// refused to a second process while the first runs it, and finished by the next
// `cvn install`; a second game is queued behind a running download and
// `cvn install --wait` runs it when its turn comes (a paused download holds it back
// until it is dropped); `cvn update --all` updates every installed game after
// `demo-update`; `cvn play` of a stale install updates it and then starts the game.
// After every job each file of the game folder is checked against the build's signed
// manifest.
#include "install/file_sha256.h"
#include "install/manifest_parser.h"
#include "install/partial_files.h"
#include "platform/game_processes.h"

#include "support/cli_process.h"
#include "support/event_loop.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace cvn {
namespace {

constexpr const char* kPassword = "play-demo-1";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class InstallThroughCli : public ::testing::Test {
protected:
    explicit InstallThroughCli(QStringList serviceArguments = {})
        : service(CVN_SERVICE_BIN,
                  serviceArguments + QStringList{"--request-log", QString::fromStdString(requestLog().string())})
    {
    }

    fs::path requestLog() const { return home.path() / "requests.log"; }

    // Body bytes the service sent for files of this build, from its request log.
    std::int64_t bytesServedOf(const std::string& build) const
    {
        std::istringstream lines(readFile(requestLog()));
        std::int64_t total = 0;
        const std::string prefix = "GET /downloads/" + build + "/files/";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const std::size_t lastSpace = line.rfind(' ');
            total += std::stoll(line.substr(lastSpace + 1));
        }
        return total;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = test::homeEnvironment(home.path());
        service.addTo(env);
        return env;
    }

    test::CliResult cvn(const QStringList& arguments, const std::string& input = {})
    {
        return test::runProgram(CVN_CLI_BIN, arguments, environment(), input);
    }

    void signIn()
    {
        ASSERT_TRUE(service.running());
        ASSERT_EQ(cvn({"login", "--email", "player@example.com"}, std::string(kPassword) + "\n").code, 0);
    }

    fs::path dataFolder() const { return home.path() / "data" / "CorvaneGames"; }
    fs::path gameFolder() const { return home.path() / "CorvaneGames" / "Emberfall"; }

    // Every file of the build in folder matches the signed manifest the job stored,
    // that manifest is of version, and the folder holds nothing else (files an
    // update dropped are gone).
    void expectVerifiedBuild(const fs::path& folder, const std::string& version)
    {
        const Manifest manifest = parseManifest(readFile(folder / ".corvane" / "manifest.json"));
        EXPECT_EQ(manifest.version, version);
        ASSERT_FALSE(manifest.files.empty());
        std::set<std::string> listed;
        for (const ManifestFile& file : manifest.files) {
            EXPECT_EQ(sha256OfFile((folder / file.path).string()), file.sha256) << file.path;
            listed.insert(file.path);
        }
        for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
            const std::string relative = fs::relative(entry->path(), folder).generic_string();
            if (relative == ".corvane") {
                entry.disable_recursion_pending();
                continue;
            }
            if (entry->is_regular_file()) {
                EXPECT_TRUE(listed.contains(relative)) << relative << " is not part of " << version;
            }
        }
        EXPECT_FALSE(fs::exists(partialFolderOf(folder.string())));
    }

    test::TempDir home;
    test::ServiceProcess service;
};

TEST_F(InstallThroughCli, InstallsUpdatesRepairsAndMovesAGame)
{
    signIn();
    const test::CliResult installed = cvn({"install", "emberfall"});
    ASSERT_EQ(installed.code, 0) << installed.err;
    EXPECT_NE(installed.out.find("Installed: Emberfall is ready to play.\n"), std::string::npos) << installed.out;
    expectVerifiedBuild(gameFolder(), "2.3.1");
    EXPECT_NE(fs::status(gameFolder() / "cvn-demo-game").permissions() & fs::perms::owner_exec, fs::perms::none)
        << "the build's executable can be started";
    EXPECT_NE(cvn({"status"}).out.find("  emberfall 2.3.1 in the default folder\nNo remembered download.\n"),
              std::string::npos);

    const std::int64_t firstInstall = bytesServedOf("emberfall/2.3.1");
    ASSERT_GT(firstInstall, 10'000'000) << "the whole build";

    ASSERT_TRUE(service.admin({"demo-update", "emberfall"}));
    const test::CliResult updated = cvn({"install", "emberfall"});
    ASSERT_EQ(updated.code, 0) << updated.err;
    expectVerifiedBuild(gameFolder(), "2.3.2");
    // Unchanged files are not fetched and the pack's blocks before the insertion are
    // reused in place; the shifted ones behind it are only searched for when 32 MiB or
    // more would be missing, which this small build never is, so they are fetched.
    EXPECT_LT(bytesServedOf("emberfall/2.3.2"), firstInstall / 2) << "the update reuses what is already here";

    const fs::path damaged = gameFolder() / "readme.txt";
    std::ofstream(damaged, std::ios::trunc) << "not the readme";
    const test::CliResult repaired = cvn({"repair", "emberfall"});
    ASSERT_EQ(repaired.code, 0) << repaired.err;
    expectVerifiedBuild(gameFolder(), "2.3.2");

    // The move copies every file from the old folder (one file system): nothing more
    // comes from the server, and the old folder stays until the player removes it.
    const std::int64_t beforeMove = bytesServedOf("emberfall/2.3.2");
    const fs::path elsewhere = home.path() / "Games" / "Ember";
    const test::CliResult moved = cvn({"move", "emberfall", QString::fromStdString(elsewhere.string())});
    ASSERT_EQ(moved.code, 0) << moved.err;
    expectVerifiedBuild(elsewhere, "2.3.2");
    EXPECT_EQ(bytesServedOf("emberfall/2.3.2"), beforeMove) << "a move on one disk downloads nothing";
    expectVerifiedBuild(gameFolder(), "2.3.2");
    EXPECT_NE(cvn({"status"}).out.find("  emberfall 2.3.2 in " + elsewhere.string() + "\n"), std::string::npos);
}

TEST_F(InstallThroughCli, UpdateAllUpdatesEveryInstalledGameBehindTheCatalogue)
{
    signIn();
    ASSERT_EQ(cvn({"install", "emberfall"}).code, 0);
    ASSERT_EQ(cvn({"install", "skyreach"}).code, 0);
    const test::CliResult current = cvn({"update", "--all"});
    EXPECT_EQ(current.code, 0) << current.err;
    EXPECT_EQ(current.out, "Every installed game is up to date.\n");

    ASSERT_TRUE(service.admin({"demo-update", "emberfall"}));
    ASSERT_TRUE(service.admin({"demo-update", "skyreach"}));
    const test::CliResult updated = cvn({"update", "--all"});
    ASSERT_EQ(updated.code, 0) << updated.err;
    EXPECT_NE(updated.out.find("Updating Emberfall to 2.3.2\n"), std::string::npos) << updated.out;
    EXPECT_NE(updated.out.find("Updating Skyreach Tactics to 0.9.5\n"), std::string::npos) << updated.out;
    EXPECT_LT(updated.out.find("Updating Emberfall"), updated.out.find("Updating Skyreach")) << "catalogue order";
    expectVerifiedBuild(gameFolder(), "2.3.2");
    expectVerifiedBuild(home.path() / "CorvaneGames" / "SkyreachTactics", "0.9.5");
    EXPECT_EQ(cvn({"update", "--all"}).out, "Every installed game is up to date.\n");
}

// Play on an install the service has moved past: the files are updated first, with
// the install's progress, and the finished update starts the game.
TEST_F(InstallThroughCli, PlayUpdatesAStaleInstallAndThenStartsTheGame)
{
    signIn();
    ASSERT_EQ(cvn({"install", "emberfall"}).code, 0);
    ASSERT_TRUE(service.admin({"demo-update", "emberfall"}));

    QProcessEnvironment env = environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CVN_DEMO_GAME_CONFIG", QString::fromStdString((service.dataFolder() / "game-servers.json").string()));
    QProcess play;
    play.setProcessEnvironment(env);
    play.start(CVN_CLI_BIN, {"play", "emberfall"});
    QString out;
    const fs::path game = fs::canonical(home.path()) / "CorvaneGames" / "Emberfall" / "cvn-demo-game";
    std::optional<platform::ProcessId> started;
    test::pumpUntil([&] {
        out += QString::fromUtf8(play.readAllStandardOutput());
        started = platform::findProcess(game.string());
        return started.has_value() || play.state() == QProcess::NotRunning;
    }, 120s);
    ASSERT_TRUE(started) << out.toStdString() << play.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(*started), SIGTERM);
    test::pumpUntil([&] { return play.state() == QProcess::NotRunning; }, 30s);
    out += QString::fromUtf8(play.readAllStandardOutput());
    EXPECT_EQ(play.exitCode(), 0) << out.toStdString() << play.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("Updating Emberfall: A new build is out. The game starts when the update is done.")
                || out.contains("Updating Emberfall: Version 2.3.2 is out. The game starts when the update is done."))
        << out.toStdString();
    EXPECT_TRUE(out.contains("Starting Emberfall: The game files are up to date.")) << out.toStdString();
    EXPECT_TRUE(out.contains("Emberfall has exited")) << out.toStdString();
    expectVerifiedBuild(gameFolder(), "2.3.2");
}

TEST_F(InstallThroughCli, RefusesWhatCannotBeInstalled)
{
    signIn();
    struct Case {
        QStringList arguments;
        int code;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"install", "no-such-game"}, 1, "cvn: no game \"no-such-game\" in the catalogue"},
        {{"install"}, 2, "usage: cvn install GAME [--dir FOLDER]"},
        {{"repair", "emberfall"}, 1, "cvn: emberfall is not installed"},
        {{"install", "hollow-tide"}, 1, "cvn: Hollow Tide: Chronicles of the Drowned Coast is not available (coming-soon)"},
    };
    for (const Case& c : cases) {
        const test::CliResult result = cvn(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(" ").toStdString() << "\n" << result.err;
        EXPECT_TRUE(result.err.starts_with(c.error)) << result.err;
    }
    EXPECT_EQ(cvn({"cancel"}).out, "No remembered download.\n");
    ASSERT_EQ(cvn({"logout"}).code, 0);
    EXPECT_EQ(cvn({"install", "emberfall"}).code, 3);
}

// A game folder that cannot be created (a path through a file; a place where nothing
// can be made, as on a drive that is gone) is no network problem: no retry mends it, so
// the job stops for the player at once and the command says why. Running the command
// again is the player's retry.
TEST_F(InstallThroughCli, AGameFolderThatCannotBeCreatedEndsTheInstallAtOnce)
{
    signIn();
    const fs::path aFile = home.path() / "a file";
    std::ofstream(aFile) << "not a folder";
    for (const fs::path& folder : {aFile / "Games", fs::path("/proc/nowhere")}) {
        SCOPED_TRACE(folder.string());
        const auto started = std::chrono::steady_clock::now();
        const test::CliResult result = cvn({"install", "emberfall", "--dir", QString::fromStdString(folder.string())});
        EXPECT_LT(std::chrono::steady_clock::now() - started, 60s) << "the command waited for a retry";
        EXPECT_EQ(result.code, 1) << result.err;
        const std::string expected =
            "cvn: " + (folder / "Emberfall").string() + ": cannot create the download folder: cannot create the folder: ";
        EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;

        const test::CliResult again = cvn({"install", "emberfall"});
        EXPECT_EQ(again.code, 1) << again.err;
        EXPECT_EQ(again.err.rfind(expected, 0), 0u) << "the remembered job tries its folder again: " << again.err;
        const std::string log = readFile(dataFolder() / "download_errors.log");
        EXPECT_NE(log.find("] install INTERRUPTED (permission) for emberfall: " + expected.substr(5)), std::string::npos)
            << log;
        EXPECT_EQ(log.find("INTERRUPTED (network)"), std::string::npos) << log;
        ASSERT_EQ(cvn({"cancel"}).code, 0);
    }
}

// A download slow enough to be caught in the middle.
class InterruptedInstall : public InstallThroughCli {
protected:
    InterruptedInstall() : InstallThroughCli({"--throttle", "1500000"}) {}

    // Starts `cvn install emberfall` (with options) and waits until it is writing
    // partial files.
    void startInstall(const QStringList& options = {})
    {
        running.setProcessEnvironment(environment());
        running.setProgram(CVN_CLI_BIN);
        running.setArguments(QStringList{"install", "emberfall"} + options);
        running.start();
        ASSERT_TRUE(running.waitForStarted());
        ASSERT_TRUE(test::pumpUntil([&] { return fs::exists(partialFolderOf(gameFolder().string())); }, 30s));
        ASSERT_EQ(running.state(), QProcess::Running) << "the download ended before it could be caught";
    }

    int waitForEnd()
    {
        test::pumpUntil([&] { return running.state() == QProcess::NotRunning; }, 60s);
        return running.exitStatus() == QProcess::NormalExit ? running.exitCode() : -1;
    }

    QProcess running;
};

TEST_F(InterruptedInstall, CtrlCPausesTheDownloadAndTheNextInstallFinishesIt)
{
    signIn();
    startInstall();

    const test::CliResult second = cvn({"install", "emberfall"});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("cvn (process " + std::to_string(running.processId()) + ") is installing a game"),
              std::string::npos)
        << second.err;
    EXPECT_NE(cvn({"status"}).out.find("Remembered download: emberfall, "), std::string::npos);
    EXPECT_NE(cvn({"status"}).out.find(", running in cvn (process " + std::to_string(running.processId()) + ")\n"),
              std::string::npos);

    ::kill(static_cast<pid_t>(running.processId()), SIGINT);
    EXPECT_EQ(waitForEnd(), 130);
    EXPECT_NE(readFile(dataFolder() / "download_resume.json").find("\"paused\":true"), std::string::npos);
    EXPECT_NE(cvn({"status"}).out.find(" bytes, paused\n"), std::string::npos);

    const test::CliResult resumed = cvn({"install", "emberfall"});
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    expectVerifiedBuild(gameFolder(), "2.3.1");
    EXPECT_FALSE(fs::exists(dataFolder() / "download_resume.json"));
}

// The limit given to one run reaches other processes through the job lock: `cvn status`
// (as the window's panel) shows the limit the download really runs with, which is not
// the setting (none here).
TEST_F(InterruptedInstall, AnotherProcessSeesTheLimitTheRunningInstallWasGiven)
{
    signIn();
    startInstall({"--limit", "0.5"});
    const std::string status = cvn({"status"}).out;
    EXPECT_NE(status.find(", running in cvn (process " + std::to_string(running.processId()) + "), limit 0.5 MB/s\n"),
              std::string::npos)
        << status;
    ::kill(static_cast<pid_t>(running.processId()), SIGINT);
    EXPECT_EQ(waitForEnd(), 130);
}

TEST_F(InterruptedInstall, ASecondGameIsQueuedBehindAnotherProcessAndWaitsForItsTurn)
{
    signIn();
    startInstall();
    const std::string holder = "cvn (process " + std::to_string(running.processId()) + ")";

    const test::CliResult queued = cvn({"install", "skyreach"});
    EXPECT_EQ(queued.code, 4) << queued.err;
    EXPECT_NE(queued.out.find("Queued: Skyreach Tactics is number 1 in the download queue."), std::string::npos)
        << queued.out;
    EXPECT_NE(queued.out.find("The download running in " + holder + " goes first.\n"), std::string::npos)
        << queued.out;
    EXPECT_NE(cvn({"status"}).out.find("Download queue:\n  1. skyreach\n"), std::string::npos);

    QProcess waiting;
    waiting.setProcessEnvironment(environment());
    waiting.start(CVN_CLI_BIN, {"install", "skyreach", "--wait"});
    ASSERT_TRUE(waiting.waitForStarted());
    EXPECT_EQ(waitForEnd(), 0) << "the first download finishes undisturbed";
    ASSERT_TRUE(test::pumpUntil([&] { return waiting.state() == QProcess::NotRunning; }, 60s));
    const std::string waitedOut = waiting.readAllStandardOutput().toStdString();
    EXPECT_EQ(waiting.exitCode(), 0) << waitedOut << waiting.readAllStandardError().toStdString();
    EXPECT_NE(waitedOut.find("It is skyreach's turn.\n"), std::string::npos) << waitedOut;
    expectVerifiedBuild(gameFolder(), "2.3.1");
    expectVerifiedBuild(home.path() / "CorvaneGames" / "SkyreachTactics", "0.9.4");

    const std::string status = cvn({"status"}).out;
    EXPECT_NE(status.find("\n  skyreach "), std::string::npos) << status;
    EXPECT_NE(status.find("No downloads queued.\n"), std::string::npos) << status;
}

TEST_F(InterruptedInstall, APausedDownloadHoldsTheQueueUntilItIsDropped)
{
    signIn();
    startInstall();
    QProcess waiting;
    waiting.setProcessEnvironment(environment());
    waiting.start(CVN_CLI_BIN, {"install", "skyreach", "--wait"});
    ASSERT_TRUE(waiting.waitForStarted());
    const auto queued = [&] { return readFile(dataFolder() / "download_queue.json").find("skyreach") != std::string::npos; };
    ASSERT_TRUE(test::pumpUntil(queued, 30s));

    ::kill(static_cast<pid_t>(running.processId()), SIGINT);
    ASSERT_EQ(waitForEnd(), 130);
    std::string waitedOut;
    ASSERT_TRUE(test::pumpUntil([&] {
        waitedOut += waiting.readAllStandardOutput().toStdString();
        return waitedOut.find("The download of emberfall is paused;") != std::string::npos;
    }, 30s)) << waitedOut;
    EXPECT_EQ(waiting.state(), QProcess::Running);

    ASSERT_EQ(cvn({"cancel"}).code, 0);
    ASSERT_TRUE(test::pumpUntil([&] { return waiting.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
    expectVerifiedBuild(home.path() / "CorvaneGames" / "SkyreachTactics", "0.9.4");
}

TEST_F(InterruptedInstall, AKilledDownloadIsFinishedByTheNextInstall)
{
    signIn();
    startInstall();
    running.kill();
    waitForEnd();
    EXPECT_NE(cvn({"status"}).out.find(", interrupted (cvn install emberfall resumes it)\n"), std::string::npos);

    const test::CliResult resumed = cvn({"install", "emberfall"});
    ASSERT_EQ(resumed.code, 0) << resumed.err;
    expectVerifiedBuild(gameFolder(), "2.3.1");
}

TEST_F(InterruptedInstall, CancelDropsTheRememberedDownloadAndItsFiles)
{
    signIn();
    startInstall();
    ::kill(static_cast<pid_t>(running.processId()), SIGINT);
    ASSERT_EQ(waitForEnd(), 130);
    ASSERT_TRUE(fs::exists(partialFolderOf(gameFolder().string())));

    const test::CliResult cancelled = cvn({"cancel"});
    EXPECT_EQ(cancelled.code, 0) << cancelled.err;
    EXPECT_EQ(cancelled.out, "Cancelled the download of emberfall.\n");
    EXPECT_FALSE(fs::exists(dataFolder() / "download_resume.json"));
    EXPECT_FALSE(fs::exists(partialFolderOf(gameFolder().string())));
    EXPECT_NE(cvn({"status"}).out.find("No remembered download.\n"), std::string::npos);
}

} // namespace
} // namespace cvn
