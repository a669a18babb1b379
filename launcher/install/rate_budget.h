#pragma once
// The download speed limit as a download run keeps to it.
//
// DownloadRateLimit is the limit's live value (bytes per second, 0: none), shared by
// the thread that changes it (the interface, when the player changes the setting) and
// the transfer thread, which reads it at every piece and at least every recheck while
// a piece waits: a change applies to a running download within that time.
//
// RateBudget is one run's budget, shared by all its connections (block reuse's
// fetches go through them too), so the limit caps the run, not each connection. It
// is a schedule of reservations (a token bucket without tokens): each piece of a
// body reserves its bytes' time at the limit after the pieces before it, first come
// first served, and is read from its connection when its reservation begins. At most
// `burst` worth of bytes passes at once after a pause. Connections reserve pieces of
// sliceBytes() (1/10 s at the limit) so that one connection's large piece never
// passes as a lump; a piece that turns out smaller (the body ended) or larger (the
// network's last read) than its turn settles the difference (settle). So any second
// holds at most 1 s + burst + one slice of reservations: 115 % of the limit right
// after a pause, 110 % while the run keeps the budget busy. Smaller slices would
// hold a second closer to the limit, at the price of a wake-up of the transfer
// thread each (at 5 MB/s, slices of 1/20 s cost about a tenth more CPU per GB than
// an unlimited download; 1/10 s, a few per cent). While a piece waits here its
// connection reads nothing (the transfer is paused, the socket's receive window
// closes), so the server slows down too.
// Waiting costs one timer for the whole budget, not one per piece: it fires when the
// first waiting piece's reservation begins and wakes the pieces that are due, nobody
// else; while pieces wait it re-reads the limit at least every recheck, so a change
// applies within that time. A rate change drops the schedule: waiting pieces reserve
// again at the new rate, in their order. A wake-up that comes late (the thread was
// busy) lets through no more than a burst of what came due meanwhile: the rest of
// that time is lost to the run, not made up as a lump. A thrown stop ends a piece's
// wait at the next turn of the event loop. Runs on clock(); used on the transfer thread.

#include "core/clock.h"
#include "net/abort_signal.h"

#include <atomic>
#include <cstddef>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>

#include <qcoro/qcorotask.h>

namespace cvn {

class DownloadRateLimit {
public:
    // 0 or less: no limit.
    void set(std::int64_t bytesPerSecond) { m_value.store(bytesPerSecond > 0 ? bytesPerSecond : 0); }
    std::int64_t bytesPerSecond() const { return m_value.load(); }

private:
    std::atomic<std::int64_t> m_value{0};
};

class RateBudget {
public:
    // limit: none, or a limit that is 0, lets every piece pass at once.
    explicit RateBudget(std::shared_ptr<const DownloadRateLimit> limit, Millis burst = Millis(50),
                        Millis recheck = Millis(100));

    // One piece's turn: the bytes it reserved (0: none, no limit or stopped), whether
    // it had to wait for it (the connection was held back by the limit, not by the
    // server), and the schedule it was made in.
    struct Turn {
        std::size_t bytes = 0;
        bool waited = false;
        std::uint64_t schedule = 0;
    };

    // Waits until bytes fit the limit after what was taken before. Ends at the next
    // turn of the event loop when stop is thrown. Every take must have ended before
    // the budget goes away.
    QCoro::Task<Turn> take(std::size_t bytes, AbortSignal stop);
    // A piece that moved fewer bytes than its turn reserved (its body ended first)
    // gives the rest of its time to the pieces reserved after it, those waiting now and
    // those to come; one that moved more (the network's last read went past it) takes
    // that time from them. Not once the schedule was made again for a new rate.
    void settle(const Turn& turn, std::size_t usedBytes);

    // Whether a limit is on now.
    bool limited() const { return currentRate() > 0; }
    // The most bytes to take in one piece: 1/10 s at the limit (at least 16 KiB), or
    // no bound without a limit.
    std::size_t sliceBytes() const;

    // Pieces waiting now (diagnostics and tests).
    std::size_t waitingPieces() const { return m_waiting.size(); }

private:
    class Wait;

    std::int64_t currentRate() const { return m_limit ? m_limit->bytesPerSecond() : 0; }
    // Re-reads the limit; a new rate drops the schedule and the waiting pieces reserve
    // again. Answers whether a limit is on.
    bool followRate(MonoTime now);
    MonoTime reserve(std::size_t bytes, MonoTime now);
    // A pass that comes late (the transfer thread was busy, the machine stalled) finds
    // the reservations of that time all due: let through together, they would make
    // that second a lump. What lies more than a burst behind is not made up: the
    // schedule moves on by that much, and the pieces pass a burst at once, then at
    // the limit again. Also run before a piece reserves, which may come first.
    void forgiveLateness(MonoTime now);
    // Moves every waiting reservation and the schedule's end by the same time.
    void moveSchedule(MonoTime::duration by);
    // The one timer: at the first waiting piece's start, at most recheck ahead.
    void arm(MonoTime now);
    void wakeSoon();
    void pass();

    std::shared_ptr<const DownloadRateLimit> m_limit;
    Millis m_burst;
    Millis m_recheck;
    std::int64_t m_rate = 0; // bytes per second the schedule is made for
    MonoTime m_nextFree{};   // when the time reserved so far ends
    std::uint64_t m_schedule = 0; // counts the schedules made (one per rate)
    std::deque<Wait*> m_waiting;  // in reservation order
    std::deque<Wait*> m_released; // due, being resumed by pass()
    TimerHandle m_timer;
    bool m_armed = false;
};

} // namespace cvn
