/*
 * Checks how the controller picks up a game that is already running. The fixture replaces two
 * controller services with lambdas: a map decides which executable paths count as running, and a
 * sleep on the test clock plays the life of the process. A test fills the install store and that
 * map, calls reattachRunningGame, and then moves the clock to let the process end.
 */
#include "controller_fixture.h"

#include "core/paths.h"

using namespace std::chrono_literals;

namespace cvn {
namespace {

class ReattachTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        controller->settings.installDir = "/games";
        // The path is noted before the map is searched, so lookedUp also shows the paths that were
        // not running.
        controller->services.findRunningProcess = [this](const std::string& path) -> std::optional<ProcessId> {
            lookedUp.push_back(path);
            if (auto it = running.find(path); it != running.end())
                return it->second;
            return std::nullopt;
        };
        controller->services.waitForProcessEnd = [this](ProcessId) -> QCoro::Task<void> {
            co_await sleepFor(processLifetime);
        };
    }

    std::map<std::string, ProcessId> running;
    std::vector<std::string> lookedUp;
    Millis processLifetime = 60s;
};

TEST_F(ReattachTest, FindsTheFirstRunningGameAndFollowsItUntilItEnds)
{
    controller->games = {test::gameNamed("a", "Alpha Game"), test::gameNamed("b", "night harbor tales"),
                         test::gameNamed("c", "Gamma")};
    controller->installStore.recordInstall("a", "1.0", std::nullopt, "", 0); // no executable: skipped
    // With no folder recorded, the path is built from installDir and the title: "night harbor
    // tales" gives the folder NightHarborTales.
    controller->installStore.recordInstall("b", "1.0", std::nullopt, "bin/Harbor.exe", 0);
    controller->installStore.recordInstall("c", "1.0", std::string("/mnt/c-folder"), "c.exe", 0);
    const std::string harbor = toNativeSeparators("/games/NightHarborTales/bin/Harbor.exe");
    running[harbor] = 42;
    // The third game runs too, so a search that went on past the second would show up in lookedUp.
    running[toNativeSeparators("/mnt/c-folder/c.exe")] = 43;
    signIn();
    int notified = 0;
    controller->addListener([&] { ++notified; });

    (void)controller->reattachRunningGame();
    EXPECT_EQ(lookedUp, (std::vector<std::string>{harbor})) << "stops at the first running game";
    EXPECT_EQ(controller->runningGameId, "b");
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(controller->feedTimer.active()) << "activity re-evaluated: feeds rescheduled";
    // 59 s and then 1 s add up to the 60 s of processLifetime, so the end falls exactly on the
    // second step.
    clock.advance(59s);
    EXPECT_EQ(controller->runningGameId, "b");
    EXPECT_EQ(catalogueFetches, 0) << "no full refresh while the game runs";
    clock.advance(1s);
    EXPECT_FALSE(controller->runningGameId);
    EXPECT_EQ(catalogueFetches, 1) << "the game ended long after the last full refresh";
    EXPECT_GE(notified, 2);
}

TEST_F(ReattachTest, DoesNothingWhenAGameIsAlreadyRunning)
{
    controller->games = {test::gameNamed("b", "Harbor")};
    controller->installStore.recordInstall("b", "1.0", std::nullopt, "h.exe", 0);
    controller->runningGameId = "other";
    (void)controller->reattachRunningGame();
    EXPECT_TRUE(lookedUp.empty());
    EXPECT_EQ(controller->runningGameId, "other");
}

} // namespace
} // namespace cvn
