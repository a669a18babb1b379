#pragma once
// Driving the event loop from a test.

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

namespace cvn::test {

// Processes events until condition holds or timeout passes (real time: for real
// sockets and processes only; rules of time use the ManualClock). Answers condition().
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes the events that are ready now (lets queued work and coroutines move on).
void pumpEvents();

// Runs a task to its end on a nested event loop and answers its result.
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace cvn::test
