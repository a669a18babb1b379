#include "process_fixture.h"

#include "core/files.h"

#include "support/event_loop.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace cvn {
namespace {

constexpr const char* kWokenLine = "single-instance: woken by another copy";

constexpr const char* kStartedLine = "startup: interface started";

bool logHas(const test::ProcessFixture& fixture, const std::string& log, const char* line)
{
    return fixture.debugLog(log).find(line) != std::string::npos;
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

TEST(LauncherProcess, OfTwoCopiesStartedTogetherOneRunsAndTheOtherWakesItAndExits)
{
    test::ProcessFixture fixture;
    auto first = fixture.startLauncher("a.log");
    auto second = fixture.startLauncher("b.log");
    QProcess* exited = nullptr;
    QProcess* running = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        if (first->state() == QProcess::NotRunning) {
            exited = first.get(), running = second.get();
        } else if (second->state() == QProcess::NotRunning) {
            exited = second.get(), running = first.get();
        }
        return exited != nullptr;
    }, 20s));
    EXPECT_EQ(exited->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(exited->exitCode(), 0);
    const std::string survivorLog = running == first.get() ? "a.log" : "b.log";
    EXPECT_TRUE(test::pumpUntil([&] { return logHas(fixture, survivorLog, kWokenLine); }, 20s))
        << fixture.debugLog(survivorLog);
    EXPECT_EQ(running->state(), QProcess::Running);
    stop(*running);
}

TEST(LauncherProcess, AConnectionThatSendsNothingStillBringsTheWindowForward)
{
    test::ProcessFixture fixture;
    auto launcher = fixture.startLauncher("a.log");
    ASSERT_TRUE(test::pumpUntil([&] { return logHas(fixture, "a.log", kStartedLine); }, 20s));
    ASSERT_FALSE(logHas(fixture, "a.log", kWokenLine));
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, fixture.port);
    ASSERT_TRUE(silent.waitForConnected(2000));
    EXPECT_TRUE(test::pumpUntil([&] { return logHas(fixture, "a.log", kWokenLine); }, 10s));
    EXPECT_EQ(launcher->state(), QProcess::Running);
    stop(*launcher);
}

TEST(LauncherProcess, StartsWithoutAListenerWhenThePortIsHeldByAProgramThatNeverAnswers)
{
    test::ProcessFixture fixture;
    // Bound but not listening: connections are refused, the launcher cannot bind.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(fixture.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    auto launcher = fixture.startLauncher("a.log");
    EXPECT_TRUE(test::pumpUntil([&] { return logHas(fixture, "a.log", kStartedLine); }, 20s));
    EXPECT_EQ(launcher->state(), QProcess::Running);
    stop(*launcher);
    ::close(holder);
}

TEST(LauncherProcess, DamagedSettingsAndNoDataFilesStillStartAndLoseNothing)
{
    test::ProcessFixture fixture;
    const auto settingsFile = fixture.home.path() / "data/CorvaneGames/settings.json";
    ASSERT_TRUE(writeFileInPlace(settingsFile, "{\"installDir\": [broken"));
    auto launcher = fixture.startLauncher("a.log");
    EXPECT_TRUE(test::pumpUntil([&] { return logHas(fixture, "a.log", kStartedLine); }, 20s));
    EXPECT_EQ(launcher->state(), QProcess::Running);
    stop(*launcher);
    EXPECT_EQ(readWholeFile(settingsFile).value_or(""), "{\"installDir\": [broken") << "left for the next change to rewrite";
    EXPECT_NE(fixture.debugLog("a.log").find("settings: unreadable, using defaults ("), std::string::npos);
}

} // namespace
} // namespace cvn
