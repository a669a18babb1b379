/*
 * Checks that work handed to a TransferThread runs on another thread and that its outcome comes
 * back to the thread that asked. run() takes a coroutine and can be awaited for its result or its
 * exception, while post() queues plain work without an answer. Work runs in the order it was
 * queued, and OrderedDelivery carries callbacks back in the same order through the caller's event
 * loop.
 */
#include "install/transfer_thread.h"

#include "support/task_runner.h"

#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(TransferThread, RunsATaskThereAndResumesTheCallerHereWithItsResult)
{
    TransferThread transfers;
    QThread* const caller = QThread::currentThread();
    QThread* ranOn = nullptr;
    auto outcome = test::runTask([&]() -> QCoro::Task<int> {
        auto running = transfers.run([&]() -> QCoro::Task<int> {
            ranOn = QThread::currentThread();
            co_return 42;
        });
        const int answer = co_await running;
        // The awaiting coroutine must continue on its own thread, not on the one that produced the
        // result.
        EXPECT_EQ(QThread::currentThread(), caller);
        co_return answer;
    }());
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value, 42);
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, caller);
}

TEST(TransferThread, PassesAnErrorOfTheTaskBackToTheCaller)
{
    TransferThread transfers;
    auto outcome = test::runTask([&]() -> QCoro::Task<int> {
        auto running = transfers.run([]() -> QCoro::Task<int> {
            throw std::runtime_error("disk gone");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of being stored in the task.
            co_return 0;
        });
        co_return co_await running;
    }());
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.errorText(), "disk gone");
}

TEST(TransferThread, RunsPostedWorkInOrderAndDeliversBackInOrder)
{
    TransferThread transfers;
    OrderedDelivery delivery;
    std::vector<int> onTransferThread; // touched only there
    std::vector<int> delivered;
    QThread* const caller = QThread::currentThread();
    bool allOnCaller = true;
    for (int i = 0; i < 200; ++i) {
        // The index is copied because the work may run after the loop has moved on.
        transfers.post([&, i] {
            onTransferThread.push_back(i);
            delivery.deliver([&, i] {
                allOnCaller = allOnCaller && QThread::currentThread() == caller;
                delivered.push_back(i);
            });
        });
    }
    auto outcome = test::runTask([&]() -> QCoro::Task<std::vector<int>> {
        // Queued behind the 200 posts, so it sees the finished list. Reading it there keeps the
        // vector on one thread, and the caller gets a copy.
        auto reading = transfers.run([&]() -> QCoro::Task<std::vector<int>> { co_return onTransferThread; });
        co_return co_await reading;
    }());
    ASSERT_TRUE(outcome.value);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(*outcome.value, expected);
    // The result can arrive before the last deliveries have been handled, so the loop is pumped
    // until all 200 are in.
    test::pumpUntil([&] { return delivered.size() == 200; });
    EXPECT_EQ(delivered, expected);
    EXPECT_TRUE(allOnCaller);
}

} // namespace
} // namespace cvn
