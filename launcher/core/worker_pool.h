#pragma once
// Work that must not run on the interface thread (whole-file hashing, block
// matching, directory walks, child processes) goes to one shared pool. The function
// receives copies of its inputs and returns its result by value; nothing is shared
// with the caller. The awaiting coroutine resumes on its own thread, through its
// event loop; an exception thrown by the function is rethrown there.
//
//   auto hashing = runOnWorker([path] { return sha256OfFile(path); });
//   const std::string digest = co_await hashing;   // named first: see CONVENTIONS.md

#include "core/thread_handoff.h"

#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace cvn {

// The pool for launcher work (kept apart from Qt's global pool).
QThreadPool& workerPool();

// The pool for work that mostly waits for the disk (flushing a group of files before
// they move into place, saving a journal). Such waits use no processor, so this pool
// has more threads than there are cores: the journal saves of several files and a
// placement overlap instead of queueing behind each other and behind the hashing on
// workerPool.
QThreadPool& diskWaitPool();

// The pool for waits that last as long as something outside runs (a game): a thread
// per wait, so that they never hold up the other pools' work for hours.
QThreadPool& longWaitPool();

// Waits up to limit for the work on every pool above to end and for their threads to
// exit; answers whether all did. Called once the launcher's core is done with them,
// before the process ends: a pool thread still at work or ending (a game's wait that
// has just returned, an idle thread expiring) while the process tears down Qt and the
// C++ runtime would race that teardown. The wait of a game that is still running is
// left alone (the launcher may close while a game plays).
bool endWorkerThreads(std::chrono::milliseconds limit);

namespace detail {
// Resumes waiting on the thread that owns receiver (queued), then deletes receiver.
void resumeThrough(QObject* receiver, std::coroutine_handle<> waiting);

// What work done elsewhere gave the coroutine that waits for it: a result (none
// for void) or the exception it raised, rethrown by take().
template <typename Result>
class Outcome {
public:
    template <typename... Value>
    void succeed(Value&&... value)
    {
        if constexpr (std::is_void_v<Result>)
            m_result.emplace(true);
        else
            m_result.emplace(std::forward<Value>(value)...);
    }
    void fail(std::exception_ptr error) { m_error = std::move(error); }

    // Calls produce and keeps what it gave or raised.
    template <typename Produce>
    void capture(Produce& produce)
    {
        try {
            if constexpr (std::is_void_v<Result>) {
                produce();
                succeed();
            } else {
                succeed(produce());
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    Result take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
};
} // namespace detail

namespace detail {
// Where an awaiter runs its function: on the shared pool, or on a thread of its own.
struct OnPool {
    template <typename Job>
    static void start(Job job)
    {
        workerPool().start(std::move(job));
    }
};
struct OnDiskWaitPool {
    template <typename Job>
    static void start(Job job)
    {
        diskWaitPool().start(std::move(job));
    }
};
struct OnLongWaitPool {
    template <typename Job>
    static void start(Job job)
    {
        longWaitPool().start(std::move(job));
    }
};
} // namespace detail

template <typename Function, typename Where = detail::OnPool>
class WorkerAwaiter {
public:
    using Result = std::invoke_result_t<Function>;

    explicit WorkerAwaiter(Function function) : m_function(std::move(function)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto* receiver = new QObject; // belongs to the awaiting thread
        Where::start(handedOver([this, waiting, receiver] {
            // The slot is at the same place on every pass of a loop that awaits here,
            // and the previous pass's job may have run on another pool thread.
            takeWritten(&m_outcome);
            m_outcome.capture(m_function);
            markWritten(&m_outcome);
            detail::resumeThrough(receiver, waiting);
        }));
    }

    Result await_resume()
    {
        takeWritten(&m_outcome);
        return m_outcome.take();
    }

private:
    Function m_function;
    detail::Outcome<Result> m_outcome;
};

template <typename Function>
WorkerAwaiter<Function> runOnWorker(Function function)
{
    return WorkerAwaiter<Function>(std::move(function));
}

// Like runOnWorker, on diskWaitPool: for work that waits for the disk more than it
// computes.
template <typename Function>
WorkerAwaiter<Function, detail::OnDiskWaitPool> runOnDiskWaitWorker(Function function)
{
    return WorkerAwaiter<Function, detail::OnDiskWaitPool>(std::move(function));
}

// Like runOnWorker, on a thread of longWaitPool: for waits that last as long as
// something outside runs (a game), which would hold a worker for hours.
template <typename Function>
WorkerAwaiter<Function, detail::OnLongWaitPool> runOnLongWaitWorker(Function function)
{
    return WorkerAwaiter<Function, detail::OnLongWaitPool>(std::move(function));
}

} // namespace cvn
