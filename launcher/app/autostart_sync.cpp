/*
 * Applies the autostart setting on a worker, one change at a time. request() stores the wanted
 * value and starts drain() if it is not running; drain() works until no value is left and then
 * resumes whoever waits in settled().
 */
#include "app/autostart_sync.h"

#include "core/debug_log.h"
#include "core/worker_pool.h"
#include "platform/autostart.h"
#include "platform/process.h"

#include <coroutine>

namespace cvn {

AutostartSync::AutostartSync(Apply apply) : m_apply(std::move(apply))
{
    // Without a function from the caller, the platform's autostart entry is set for the running
    // executable.
    if (!m_apply)
        m_apply = [](bool enabled) { return platform::syncAutostart(enabled, platform::currentExecutablePath()); };
}

AutostartSync::~AutostartSync() = default;

void AutostartSync::request(bool enabled)
{
    // Overwrites a value still waiting, so the latest wins: if false and then true arrive while a
    // change runs, only true is applied next.
    m_wanted = enabled;
    if (!m_running)
        (void)drain(); // runs until no request is left; settled() waits for it
}

QCoro::Task<void> AutostartSync::drain()
{
    // Set before the first suspension, so a request() made meanwhile does not start a second loop.
    m_running = true;
    while (m_wanted) {
        const bool enabled = *m_wanted;
        // Cleared before the await; clearing it afterwards would lose a request that arrived
        // during the change.
        m_wanted.reset();
        auto change = runOnWorker([apply = m_apply, enabled] { return apply(enabled); });
        const std::string error = co_await change;
        if (!error.empty())
            debugOutput("autostart: schtasks failed (" + error + ")");
    }
    m_running = false;
    // Moved out first, because a resumed waiter may call settled() again and add to m_waiters
    // during this loop.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& resume : waiters)
        resume();
}

namespace {

struct CallbackAwaiter {
    std::vector<std::function<void()>>& waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { waiters.push_back([waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> AutostartSync::settled()
{
    if (m_running)
        co_await CallbackAwaiter{m_waiters};
}

} // namespace cvn
