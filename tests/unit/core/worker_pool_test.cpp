#include "core/worker_pool.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <semaphore>
#include <string>

using namespace std::chrono_literals;

namespace cvn {
namespace {

// The pools' threads of this process (Qt names them so), whether at work or idle.
int poolThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "Thread (pooled)" ? 1 : 0;
    }
    return count;
}

QCoro::Task<int> workOnEveryPool()
{
    auto hashing = runOnWorker([] { return 1; });
    const int first = co_await hashing;
    auto flushing = runOnDiskWaitWorker([] { return 2; });
    const int second = co_await flushing;
    auto following = runOnLongWaitWorker([] { return 3; });
    const int third = co_await following;
    co_return first + second + third;
}

QCoro::Task<void> followUntilReleased(std::binary_semaphore& gameExits, bool& followed)
{
    auto waiting = runOnLongWaitWorker([&gameExits] { gameExits.acquire(); });
    co_await waiting;
    followed = true;
}

// The process may end once the core is done: no thread of the launcher's pools is left
// at work or on its way out.
TEST(WorkerThreads, AllEndOnceTheirWorkHasReturned)
{
    EXPECT_EQ(test::await(workOnEveryPool()), 6);
    EXPECT_GT(poolThreads(), 0);

    EXPECT_TRUE(endWorkerThreads(5s));
    // Joined: what is left of a thread is the system reaping it, which takes no work
    // of ours (real time, for the system only).
    EXPECT_TRUE(test::pumpUntil([] { return poolThreads() == 0; }, 2s)) << poolThreads() << " left";
    EXPECT_EQ(test::await(workOnEveryPool()), 6) << "the pools work again afterwards";
}

// A game that still runs keeps its wait: the end does not wait for the game, and the
// wait still reports the game's exit afterwards.
TEST(WorkerThreads, TheWaitOfARunningGameIsLeftAloneAndStillReturns)
{
    std::binary_semaphore gameExits(0);
    bool followed = false;
    auto following = followUntilReleased(gameExits, followed);

    EXPECT_FALSE(endWorkerThreads(5s));
    EXPECT_FALSE(followed);

    gameExits.release();
    EXPECT_TRUE(test::pumpUntil([&] { return followed; }));
    EXPECT_TRUE(endWorkerThreads(5s));
}

} // namespace
} // namespace cvn
