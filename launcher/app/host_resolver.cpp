/*
 * Turns a callback-based host lookup into an awaitable yes or no with a time limit. Suspending
 * starts a timer and the lookup, and both end in finish, where the first one wins, stops the other
 * and resumes the coroutine. They share one State through a shared_ptr, so a late callback still
 * finds valid memory.
 */
#include "app/host_resolver.h"

#include "core/clock.h"

#include <QHostInfo>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace cvn {
namespace {

// Resumes the waiting coroutine with the first of: the lookup's answer, the time-out.
class LookupAwaiter {
public:
    LookupAwaiter(std::string host, std::chrono::milliseconds timeout) : m_host(std::move(host)), m_timeout(timeout) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto state = m_state;
        state->waiting = waiting;
        state->timer = clock().singleShot(m_timeout, [state] { finish(state, false); });
        state->lookupId = QHostInfo::lookupHost(QString::fromStdString(m_host), state->receiver.get(),
                                                [state](const QHostInfo& info) {
                                                    // Success without an address counts as unresolved.
                                                    finish(state, info.error() == QHostInfo::NoError
                                                                      && !info.addresses().isEmpty());
                                                });
    }

    bool await_resume() const noexcept { return m_state->result; }

private:
    struct State {
        std::coroutine_handle<> waiting;
        TimerHandle timer;
        // The lookup's callback is tied to this object's lifetime, which is what lets finish drop
        // it.
        std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
        int lookupId = -1;
        bool done = false;
        bool result = false;
    };

    static void finish(const std::shared_ptr<State>& state, bool result)
    {
        // The second of the two events stops here; resuming a coroutine twice would be undefined
        // behaviour.
        if (state->done)
            return;
        state->done = true;
        state->result = result;
        state->timer.cancel();
        // The id is still -1 until lookupHost has returned, and then there is nothing to abort.
        if (state->lookupId >= 0)
            QHostInfo::abortHostLookup(state->lookupId);
        // Deleting the receiver drops a late lookup answer.
        state->receiver.release()->deleteLater();
        // Comes last, because the coroutine reads result at once and may run to its end,
        // destroying the awaiter, before resume returns.
        state->waiting.resume();
    }

    std::string m_host;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

QCoro::Task<bool> SystemHostResolver::resolves(std::string host, std::chrono::milliseconds timeout)
{
    co_return co_await LookupAwaiter(std::move(host), timeout);
}

} // namespace cvn
