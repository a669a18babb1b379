#pragma once
// Work that must not run on the interface thread (whole-file hashing, block
// matching, directory walks, child processes) goes to one shared pool. The function
// receives copies of its inputs and returns its result by value; nothing is shared
// with the caller. The awaiting coroutine resumes on its own thread, through its
// event loop; an exception thrown by the function is rethrown there.
//
//   auto hashing = runOnWorker([path] { return sha256OfFile(path); });
//   const std::string digest = co_await hashing;   // named first: see CONVENTIONS.md

#include <QObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace cvn {

// The pool for launcher work (kept apart from Qt's global pool).
QThreadPool& workerPool();

namespace detail {
// Resumes waiting on the thread that owns receiver (queued), then deletes receiver.
void resumeThrough(QObject* receiver, std::coroutine_handle<> waiting);
} // namespace detail

template <typename Function>
class WorkerAwaiter {
public:
    using Result = std::invoke_result_t<Function>;

    explicit WorkerAwaiter(Function function) : m_function(std::move(function)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto* receiver = new QObject; // belongs to the awaiting thread
        workerPool().start([this, waiting, receiver] {
            try {
                if constexpr (std::is_void_v<Result>)
                    m_function();
                else
                    m_result.emplace(m_function());
            } catch (...) {
                m_error = std::current_exception();
            }
            detail::resumeThrough(receiver, waiting);
        });
    }

    Result await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    Function m_function;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
};

template <typename Function>
WorkerAwaiter<Function> runOnWorker(Function function)
{
    return WorkerAwaiter<Function>(std::move(function));
}

} // namespace cvn
