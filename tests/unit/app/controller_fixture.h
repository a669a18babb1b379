/*
 * Base fixture for controller tests: a test queues catalogue answers, moves the clock and then
 * reads the counters, fetch times and toasts that the replaced services and hooks collected. Those
 * lambdas hold a pointer to the fixture, so the controller must not outlive the fixture's members.
 */
#pragma once
// A controller on a manual clock with the other layers' work replaced by scripted
// answers, so the controller's own rules (timers, schedules, hooks) can be watched.

#include "app/launcher_controller.h"
#include "core/manual_clock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace cvn::test {

inline GameRecord gameNamed(const std::string& id, const std::string& title)
{
    GameRecord game;
    game.id = id;
    game.title = title;
    return game;
}

class ControllerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so clock exists before use takes it, and both before
    // the controller is made.
    ControllerTest() : use(clock) { makeController(); }

    // A controller on the test's data folder (a fresh one stands for a restart), with
    // the scripted services and the toast hooks.
    void makeController(InstallStore installs = {})
    {
        // A second call replaces the controller and wires the new one again, while the counters,
        // queued answers and toasts carry on from the old one.
        controller = std::make_unique<LauncherController>(std::vector<GameRecord>{}, std::move(installs), dir.path());
        auto& s = controller->services;
        s.fetchCatalogue = [this]() -> QCoro::Task<CatalogueFetch> {
            ++catalogueFetches;
            fetchMoments.push_back(elapsed());
            // With no answer queued the fetch fails instead of returning an empty list.
            if (catalogueAnswers.empty())
                co_return CatalogueFetch{std::nullopt, "no answer"};
            CatalogueFetch next = catalogueAnswers.front();
            catalogueAnswers.pop_front();
            co_return next;
        };
        s.applyCatalogue = [this](std::vector<GameRecord> list) {
            // An empty list keeps the games already held: with one game loaded, applying {} leaves
            // it there and catalogueUnavailable false.
            if (!list.empty())
                controller->games = std::move(list);
            controller->catalogueUnavailable = controller->games.empty();
        };
        s.refreshPlayerCounts = [this]() -> QCoro::Task<void> {
            ++countRefreshes;
            co_return;
        };
        s.refreshAccountState = [this]() -> QCoro::Task<void> {
            ++accountStateRefreshes;
            co_return;
        };
        controller->hooks.showToast = [this](const Toast& toast) { toasts.push_back(toast); };
        controller->hooks.dismissToast = [this](const std::string& key) { dismissed.push_back(key); };
    }

    // Members declared after controller, such as toasts, would otherwise be destroyed while its
    // hooks still refer to them.
    ~ControllerTest() override { controller.reset(); }

    Millis elapsed() const { return std::chrono::duration_cast<Millis>(clock.monotonicNow() - MonoTime()); }

    void signIn()
    {
        controller->accessToken = "access";
        controller->user = {true, "Player"};
    }

    static CatalogueFetch listOf(std::vector<GameRecord> games) { return CatalogueFetch{std::move(games), ""}; }

    TempDir dir;
    ManualClock clock;
    ScopedClock use;
    std::unique_ptr<LauncherController> controller;
    std::deque<CatalogueFetch> catalogueAnswers;
    std::vector<Millis> fetchMoments;
    int catalogueFetches = 0;
    int countRefreshes = 0;
    int accountStateRefreshes = 0;
    std::vector<Toast> toasts;
    std::vector<std::string> dismissed;
};

} // namespace cvn::test
