/*
 * Follows each game's place in its queue, with one state and one poll timer per game kept in the
 * maps of QueueBook. Session answers enter through handle(), which creates or updates the state
 * and starts the timer; each tick runs poll(), which moves the place, launches the game or drops
 * it. Both poll() and leave() suspend, so the state may change or vanish while they wait.
 */
#include "launch/play_queue.h"

#include <algorithm>

namespace cvn {

double queueProgress(const QueueState& state)
{
    if (state.admitted)
        return 1.0;
    if (!state.firstPosition || *state.firstPosition < 1 || !state.position)
        return 0.0;
    // Entering at 10 and now at 4 gives 1 - 3/10 = 0.7. Falling back to 15 would give -0.4, which
    // the clamp turns into 0.
    const double progress = 1.0 - static_cast<double>(*state.position - 1) / static_cast<double>(*state.firstPosition);
    return std::clamp(progress, 0.0, 1.0);
}

PlayQueue::PlayQueue(QueueBook book, PlayQueueHost host, Millis pollPeriod)
    : m_book(book), m_host(std::move(host)), m_pollPeriod(pollPeriod)
{
}

QueueState* PlayQueue::stateOf(const std::string& gameId)
{
    const auto found = m_book.states.find(gameId);
    return found == m_book.states.end() ? nullptr : &found->second;
}

bool PlayQueue::handle(const std::string& gameId, const std::optional<SessionAnswer>& answer)
{
    if (!answer) {
        QueueState* state = stateOf(gameId);
        if (!state || !state->admitted)
            return false;
        // The launch the queue started ended without a session: back to waiting.
        state->admitted = false;
        m_host.notify();
        return true;
    }
    if (!answer->queue) {
        clear(gameId);
        return false;
    }
    // A game already queued keeps its firstPosition, so the bar goes on from where the player
    // entered.
    QueueState* state = stateOf(gameId);
    if (!state) {
        QueueState fresh;
        fresh.firstPosition = answer->queue->position;
        fresh.serial = m_nextSerial++;
        state = &m_book.states.emplace(gameId, fresh).first->second;
    }
    state->position = answer->queue->position;
    state->minutesLeft = answer->queue->minutesLeft;
    state->admitted = false;
    if (!m_book.timers.contains(gameId)) {
        m_book.timers[gameId] = clock().periodic(m_pollPeriod, [this, gameId] {
            (void)poll(gameId); // each tick stands alone; a slow one makes the next skip
        });
    }
    m_host.notify();
    return true;
}

// The id is taken by value: it has to survive the waits, even when clear() erases the timer whose
// callback passed it in.
QCoro::Task<void> PlayQueue::poll(std::string gameId)
{
    const QueueState* state = stateOf(gameId);
    if (!state || state->admitted || m_book.pollsInFlight.contains(gameId))
        co_return;
    // Map entries can be erased and recreated during the wait, so the serial is kept, not the
    // pointer, and the state is looked up again afterwards.
    const std::uint64_t serial = state->serial;
    m_book.pollsInFlight.insert(gameId);
    std::optional<QueuePoll> answer;
    try {
        auto polling = m_host.pollRequest(gameId);
        answer = co_await polling;
    } catch (const std::exception&) {
        // counts as no answer: the next tick asks again
    }
    // Erased here and not in clear(): if the player leaves and rejoins during a request, new ticks
    // skip until the old answer is in, and its serial no longer matches.
    m_book.pollsInFlight.erase(gameId);

    QueueState* current = stateOf(gameId);
    if (!answer || !current || current->serial != serial || current->admitted)
        co_return;
    if (answer->state == "waiting") {
        current->position = answer->place.position;
        current->minutesLeft = answer->place.minutesLeft;
        m_host.notify();
    } else if (answer->state == "admitted") {
        // Set before the launch so that ticks during it do not poll, and so that handle() can
        // recognise a launch that ended without an answer.
        current->admitted = true;
        m_host.notify();
        try {
            auto playing = m_host.play(gameId);
            co_await playing;
        } catch (const std::exception&) {
            // whatever became of the launch, the queue goes on below
        }
        // The launch may have cleared the state or put it back to waiting already. Only a state
        // still marked admitted is reset, which lets the next tick poll again.
        QueueState* after = stateOf(gameId);
        if (after && after->serial == serial && after->admitted) {
            after->admitted = false;
            m_host.notify();
        }
    } else if (answer->state == "gone") {
        clear(gameId);
        m_host.toastError({"Removed from the queue",
                           "The launcher lost contact with the server. Press Play to join again."});
    }
}

void PlayQueue::clear(const std::string& gameId)
{
    if (const auto timer = m_book.timers.find(gameId); timer != m_book.timers.end()) {
        timer->second.cancel();
        m_book.timers.erase(timer);
    }
    if (m_book.states.erase(gameId) > 0)
        m_host.notify();
}

void PlayQueue::clearAll()
{
    // Clears the maps directly instead of calling clear() for each game, so the screens are
    // notified once at most.
    for (auto& [gameId, timer] : m_book.timers)
        timer.cancel();
    m_book.timers.clear();
    const bool hadStates = !m_book.states.empty();
    m_book.states.clear();
    if (hadStates)
        m_host.notify();
}

QCoro::Task<void> PlayQueue::leave(std::string gameId)
{
    if (!stateOf(gameId))
        co_return;
    // Dropped before the request, so the game leaves the queue at once and an answer to a poll
    // still in flight finds no state to change.
    clear(gameId);
    try {
        auto leaving = m_host.leaveRequest(gameId);
        co_await leaving;
    } catch (const std::exception&) {
        // the local state is gone already; the service drops a silent place by itself
    }
}

} // namespace cvn
