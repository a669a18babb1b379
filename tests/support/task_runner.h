#pragma once
// Runs a coroutine on the event loop and keeps what it answered or raised, so that a
// test can check either, and a request that never ends fails the test instead of
// hanging it.

#include "install/download_error.h"
#include "support/event_loop.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn::test {

template <typename T>
struct TaskOutcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // A copy of the raised error as E; none when it raised nothing or something else.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    std::string errorText() const
    {
        return error ? cvn::errorText(error) : "no error";
    }
};

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts collecting; the test pumps the event loop until outcome->done.
template <typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    // Nobody awaits the collector: it writes into the shared outcome.
    (void)collect(std::move(task), outcome);
    return outcome;
}

// Runs the task to its end (real time limit, for real sockets).
template <typename T>
TaskOutcome<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto outcome = startTask(std::move(task));
    pumpUntil([&] { return outcome->done; }, limit);
    return *outcome;
}

} // namespace cvn::test
