/*
 * Keeps a flag and a list of listeners in a state shared by all copies, and calls the listeners
 * when the flag is first set.
 */
#include "net/abort_signal.h"

#include <algorithm>

namespace cvn {

AbortSignal::AbortSignal() : m_state(std::make_shared<State>()) {}

void AbortSignal::abort()
{
    if (m_state->aborted)
        return;
    // Set before the listeners run, so a listener that calls abort() again returns at once.
    m_state->aborted = true;
    // Listeners unsubscribe while they run.
    auto listeners = std::move(m_state->listeners);
    m_state->listeners.clear();
    for (auto& [id, onAbort] : listeners)
        onAbort();
}

bool AbortSignal::aborted() const { return m_state->aborted; }

std::uint64_t AbortSignal::subscribe(std::function<void()> onAbort) const
{
    const std::uint64_t id = m_state->nextId++;
    // A listener added after the throw is stored but not called; the subscriber has to look at
    // aborted() itself.
    m_state->listeners.emplace_back(id, std::move(onAbort));
    return id;
}

void AbortSignal::unsubscribe(std::uint64_t id) const
{
    auto& listeners = m_state->listeners;
    // An id that is no longer listed, as after abort(), removes nothing.
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [id](const auto& l) { return l.first == id; }),
                    listeners.end());
}

} // namespace cvn
