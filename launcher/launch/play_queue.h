#pragma once
// The queue of a full game, as the launcher follows it. A session answer with queue
// information puts the game in the queue and starts a poll every 5 s; a poll that
// says "admitted" presses Play again; "gone" ends the queue with a message; a grant
// or a refusal ends it quietly. At most one poll per game is in flight, and a poll's
// answer is applied only to the queue state it was started for, so an answer that
// arrives after the player left (or after a new session answer) is dropped.

#include "core/clock.h"
#include "launch/play_texts.h"
#include "launch/session_answer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

struct QueueState {
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> minutesLeft;
    std::optional<std::int64_t> firstPosition; // where the game entered the queue
    bool admitted = false;                     // the launcher is starting the game
    std::uint64_t serial = 0;                  // tells a state from a later one of the same game
};

// The queue bar: 1 while admitted; else 1 - (position - 1) / firstPosition within
// 0..1 when both are known and firstPosition is at least 1; else 0.
double queueProgress(const QueueState& state);

// Where the queue keeps its state (the controller's members; the screens read them).
struct QueueBook {
    std::map<std::string, QueueState>& states;
    std::map<std::string, TimerHandle>& timers;
    std::set<std::string>& pollsInFlight;
};

// What the queue asks of the application. All members are set.
struct PlayQueueHost {
    std::function<void()> notify;
    std::function<QCoro::Task<std::optional<QueuePoll>>(std::string gameId)> pollRequest;
    std::function<QCoro::Task<void>(std::string gameId)> leaveRequest;
    // Play pressed for the game (attempt 0); completes when that launch has ended.
    std::function<QCoro::Task<void>(std::string gameId)> play;
    std::function<void(const ToastText&)> toastError;
};

class PlayQueue {
public:
    PlayQueue(QueueBook book, PlayQueueHost host, Millis pollPeriod = Millis(5000));

    // Takes a session answer (or none); true when the queue took the launch over and
    // the caller stops: the game is (still) queued, or an admitted launch ended
    // without an answer and goes back to waiting.
    bool handle(const std::string& gameId, const std::optional<SessionAnswer>& answer);
    // One poll (a timer tick).
    QCoro::Task<void> poll(std::string gameId);
    // Drops the game's queue state and timer here (the service is not told).
    void clear(const std::string& gameId);
    // Every game's (at sign-out).
    void clearAll();
    // The player leaves: only a queued game is dropped and the service told.
    QCoro::Task<void> leave(std::string gameId);

private:
    QueueState* stateOf(const std::string& gameId);

    QueueBook m_book;
    PlayQueueHost m_host;
    Millis m_pollPeriod;
    std::uint64_t m_nextSerial = 1;
};

} // namespace cvn
