#pragma once
// The download engine's own thread: a QThread running its own event loop, so that
// game bytes, the HTTP client of a run and its timers never touch the interface
// thread. Work is posted to it and runs there in the order posted; a coroutine on
// another thread can run a task there and resume on its own thread with the result.
//
//   TransferThread transfers;
//   auto running = transfers.run([this] { return downloader->run(); });  // a Task<T> made there
//   const DownloadOutcome outcome = co_await running;                   // back on this thread
//
// Whatever the work creates on the transfer thread (an HttpClient, clock() timers)
// belongs to that thread and must be destroyed there, by later posted work.

#include "core/worker_pool.h"

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include <QObject>
#include <QThread>

#include <qcoro/qcorotask.h>

namespace cvn {

class TransferThread {
public:
    TransferThread();
    // Ends the event loop after the work already posted and waits for the thread.
    ~TransferThread();
    TransferThread(const TransferThread&) = delete;
    TransferThread& operator=(const TransferThread&) = delete;

    // Runs work on the transfer thread, after everything posted before it.
    void post(std::function<void()> work);

    // Awaitable: calls makeTask on the transfer thread, awaits the task there, and
    // resumes the awaiting coroutine on its own thread (through its event loop)
    // with the task's result, or rethrows what it raised.
    template <typename MakeTask>
    auto run(MakeTask makeTask);

    bool onTransferThread() const { return QThread::currentThread() == m_thread.get(); }
    // False when the system could not start the thread.
    bool running() const { return m_thread->isRunning(); }

private:
    template <typename MakeTask>
    class RunAwaiter;

    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives on the transfer thread
};

// Calls made from any thread, run on the thread that created the object, in the
// order they were delivered (the transfer thread reports back this way). Calls
// still queued when the object goes away are dropped.
class OrderedDelivery {
public:
    OrderedDelivery();
    ~OrderedDelivery();
    OrderedDelivery(const OrderedDelivery&) = delete;
    OrderedDelivery& operator=(const OrderedDelivery&) = delete;

    void deliver(std::function<void()> call) const;

private:
    std::unique_ptr<QObject> m_receiver;
};

template <typename MakeTask>
class TransferThread::RunAwaiter {
public:
    using Task = std::invoke_result_t<MakeTask>;
    using Result = typename Task::value_type;

    RunAwaiter(TransferThread& thread, MakeTask makeTask) : m_thread(thread), m_makeTask(std::move(makeTask)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiting)
    {
        if (!m_thread.running()) { // its start failed: nothing posted there would ever run
            m_outcome.fail(std::make_exception_ptr(std::runtime_error("the download thread could not be started")));
            return false;
        }
        auto* receiver = new QObject; // belongs to the awaiting thread
        m_thread.post([this, waiting, receiver] {
            // Nobody awaits the driver: it resumes the waiting coroutine itself.
            (void)drive(this, waiting, receiver);
        });
        return true;
    }

    Result await_resume() { return m_outcome.take(); }

private:
    static QCoro::Task<> drive(RunAwaiter* self, std::coroutine_handle<> waiting, QObject* receiver)
    {
        try {
            Task task = self->m_makeTask();
            if constexpr (std::is_void_v<Result>) {
                co_await std::move(task);
                self->m_outcome.succeed();
            } else {
                self->m_outcome.succeed(co_await std::move(task));
            }
        } catch (...) {
            self->m_outcome.fail(std::current_exception());
        }
        detail::resumeThrough(receiver, waiting);
    }

    TransferThread& m_thread;
    MakeTask m_makeTask;
    detail::Outcome<Result> m_outcome;
};

template <typename MakeTask>
auto TransferThread::run(MakeTask makeTask)
{
    return RunAwaiter<MakeTask>(*this, std::move(makeTask));
}

} // namespace cvn
