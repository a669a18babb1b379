// Awaiting workers that share their caller's state: every one of them has ended before
// the caller goes on, also when the first one raised.
#include "core/await_all.h"
#include "core/one_shot.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cvn {
namespace {

QCoro::Task<void> failsAtOnce(const char* message)
{
    throw std::runtime_error(message);
    co_return;
}

QCoro::Task<void> endsWhenReleased(OneShot<bool>& release, int& ended)
{
    auto waiting = release.wait();
    co_await waiting;
    ++ended;
}

struct Outcome {
    bool done = false;
    std::string error;
};

// Nobody awaits it: it writes what awaitAll ended with into outcome.
QCoro::Task<void> collect(std::vector<QCoro::Task<void>>& tasks, Outcome& outcome)
{
    try {
        auto all = awaitAll(tasks);
        co_await all;
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    outcome.done = true;
}

TEST(AwaitAll, WaitsForEveryTaskAndRaisesTheFirstFailureAfterwards)
{
    OneShot<bool> release;
    int ended = 0;
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(failsAtOnce("first"));
    tasks.push_back(endsWhenReleased(release, ended));
    tasks.push_back(failsAtOnce("second"));
    tasks.push_back(endsWhenReleased(release, ended));

    Outcome outcome;
    auto collecting = collect(tasks, outcome);
    test::pumpEvents();
    EXPECT_FALSE(outcome.done) << "two tasks still run";

    release.set(true);
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.done; }));
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(outcome.error, "first");
}

TEST(AwaitAll, EndsWithoutErrorWhenNoTaskRaises)
{
    OneShot<bool> release;
    int ended = 0;
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(endsWhenReleased(release, ended));
    release.set(true);
    tasks.push_back(endsWhenReleased(release, ended));
    Outcome outcome;
    auto collecting = collect(tasks, outcome);
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.done; }));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(ended, 2);
}

} // namespace
} // namespace cvn
