// The download speed limit's schedule on the manual clock: twelve connections taking
// pieces as fast as they can keep to the limit together, second by second, also when
// the thread wakes them late; waiting pieces are woken by one timer, each exactly when
// its reservation begins; a change of the limit applies within a second; a stop ends
// a wait at once.
#include "install/rate_budget.h"

#include "core/manual_clock.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMiB = 1'048'576;

// Connections that each take pieces of pieceBytes as fast as the budget lets them
// (as DownloadConnections does: in slices), counting the bytes let through per
// second of the manual clock. With wholeSlices every turn reserves a whole slice, and
// the last one of a piece uses what is left and settles the rest (a body that ends
// within its turn).
class Connections {
public:
    Connections(ManualClock& manual, RateBudget& budget, int count, std::size_t pieceBytes, bool wholeSlices = false)
        : m_manual(manual)
    {
        for (int i = 0; i < count; ++i)
            m_tasks.push_back(run(budget, pieceBytes, wholeSlices));
    }
    // Stopped, every connection ends: its wait for the budget at the next turn, its
    // wait for the network a millisecond later.
    ~Connections()
    {
        m_stop.abort();
        m_manual.advance(0ms);
        m_manual.advance(1ms);
    }

    std::int64_t second(std::int64_t index) const
    {
        const auto found = m_perSecond.find(index);
        return found == m_perSecond.end() ? 0 : found->second;
    }
    int heldPieces() const { return m_held; }
    AbortSignal& stop() { return m_stop; }

private:
    QCoro::Task<> run(RateBudget& budget, std::size_t pieceBytes, bool wholeSlices)
    {
        while (!m_stop.aborted()) {
            for (std::size_t left = pieceBytes; left > 0 && !m_stop.aborted();) {
                const std::size_t slice = std::min(left, budget.sliceBytes());
                auto taking = budget.take(wholeSlices ? budget.sliceBytes() : slice, m_stop);
                const RateBudget::Turn turn = co_await taking;
                if (turn.waited)
                    ++m_held;
                budget.settle(turn, slice);
                left -= slice;
                const auto elapsed = std::chrono::duration_cast<Millis>(clock().monotonicNow() - m_start).count();
                m_perSecond[elapsed / 1000] += static_cast<std::int64_t>(slice);
            }
            co_await sleepFor(1ms); // the next piece arrives from the network
        }
    }

    ManualClock& m_manual;
    MonoTime m_start = clock().monotonicNow();
    AbortSignal m_stop;
    std::map<std::int64_t, std::int64_t> m_perSecond;
    int m_held = 0;
    std::vector<QCoro::Task<>> m_tasks;
};

std::shared_ptr<DownloadRateLimit> limitOf(std::int64_t bytesPerSecond)
{
    auto limit = std::make_shared<DownloadRateLimit>();
    limit->set(bytesPerSecond);
    return limit;
}

void advanceBy(ManualClock& manual, Millis total)
{
    for (Millis passed{0}; passed < total; passed += 1ms)
        manual.advance(1ms);
}

TEST(RateBudget, TwelveConnectionsTogetherKeepToTheLimitEverySecond)
{
    const struct {
        const char* name;
        std::int64_t limit;
        std::size_t piece;
        bool wholeSlices = false;
    } cases[] = {
        {"5 MB/s, pieces of 1 MiB", 5 * kMiB, 1 << 20},
        {"50 MB/s, pieces of 256 KiB", 50 * kMiB, 256 << 10},
        {"0.1 MB/s, pieces of 64 KiB", kMiB / 10, 64 << 10},
        // Twelve bodies ending within the same turns, each giving back half a slice.
        {"50 MB/s, bodies of 12.5 MiB in whole slices", 50 * kMiB, (25 << 20) / 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        auto limit = limitOf(c.limit);
        RateBudget budget(limit);
        Connections connections(manual, budget, 12, c.piece, c.wholeSlices);
        advanceBy(manual, 30s);

        std::int64_t total = 0;
        for (std::int64_t s = 0; s < 30; ++s) {
            total += connections.second(s);
            EXPECT_LE(connections.second(s), c.limit * 115 / 100) << "second " << s;
            if (s > 0) {
                EXPECT_GE(connections.second(s), c.limit * 90 / 100) << "second " << s;
            }
        }
        EXPECT_NEAR(static_cast<double>(total) / 30.0, static_cast<double>(c.limit), c.limit * 0.03);
        EXPECT_GT(connections.heldPieces(), 0);
    }
}

// The transfer thread busy elsewhere wakes the waiting pieces late. What came due
// meanwhile passes no more than a burst at once, so the second after the stall keeps
// to the limit, and the next one runs at the limit again.
TEST(RateBudget, AWakeUpThatComesLateLetsThroughNoMoreThanABurst)
{
    const struct {
        const char* name;
        Millis stallAt;
        Millis stall;
    } cases[] = {
        {"300 ms across the end of a second", 5800ms, 300ms},
        {"2 s, past every reservation made", 5500ms, 2s},
    };
    constexpr std::int64_t rate = 50 * kMiB;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        RateBudget budget(limitOf(rate));
        Connections connections(manual, budget, 12, 1 << 20);
        advanceBy(manual, c.stallAt);
        manual.stall(c.stall);
        advanceBy(manual, 10s - c.stallAt - c.stall);
        for (std::int64_t s = 0; s < 10; ++s)
            EXPECT_LE(connections.second(s), rate * 115 / 100) << "second " << s;
        const std::int64_t secondAfter = std::chrono::duration_cast<std::chrono::seconds>(c.stallAt + c.stall).count() + 1;
        EXPECT_GE(connections.second(secondAfter), rate * 90 / 100) << "second " << secondAfter;
    }
}

// A piece taken now; passedAt: the milliseconds after start at which it passed.
QCoro::Task<> takeAndNote(RateBudget& budget, std::size_t bytes, AbortSignal stop, MonoTime start,
                          std::optional<std::int64_t>& passedAt)
{
    auto taking = budget.take(bytes, std::move(stop));
    co_await taking;
    passedAt = std::chrono::duration_cast<Millis>(clock().monotonicNow() - start).count();
}

TEST(RateBudget, WaitingPiecesShareOneTimerAndEachPassesWhenItsReservationBegins)
{
    const struct {
        const char* name;
        std::int64_t limit;
        Millis burst;
        Millis quietBefore; // after one small piece, before the pieces are taken
        std::vector<std::size_t> pieces;
        std::vector<std::int64_t> passAtMs;
    } cases[] = {
        {"quarter seconds at 1 MiB/s, no burst", kMiB, 0ms, 0ms, {256 << 10, 256 << 10, 256 << 10, 256 << 10}, {0, 250, 500, 750}},
        {"after a quiet second, a burst of 100 ms lets 100 ms of the next piece pass early", kMiB, 100ms, 1s,
         {256 << 10, 256 << 10, 256 << 10}, {0, 150, 400}},
        {"waits longer than the recheck still end on time", kMiB, 0ms, 0ms, {512 << 10, 16 << 10, 16 << 10}, {0, 500, 516}},
        {"0.1 MB/s in slices of 16 KiB, rounded up to the millisecond", kMiB / 10, 0ms, 0ms,
         {16 << 10, 16 << 10, 16 << 10, 16 << 10}, {0, 157, 313, 469}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        auto limit = limitOf(c.limit);
        RateBudget budget(limit, c.burst);
        AbortSignal stop;
        if (c.quietBefore > 0ms) {
            auto first = budget.take(16 << 10, stop);
            ASSERT_TRUE(first.isReady());
            manual.advance(c.quietBefore);
        }
        const MonoTime start = manual.monotonicNow();
        std::vector<std::optional<std::int64_t>> passedAt(c.pieces.size());
        std::vector<QCoro::Task<>> pieces;
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
            pieces.push_back(takeAndNote(budget, c.pieces[i], stop, start, passedAt[i]));
        ASSERT_EQ(budget.waitingPieces(), c.pieces.size() - 1);
        for (Millis at{0}; budget.waitingPieces() > 0 && at < 2s; at += 1ms) {
            EXPECT_EQ(manual.pendingTimers(), 1u) << "one timer for all waiting pieces, at " << at.count() << " ms";
            manual.advance(1ms);
        }
        EXPECT_EQ(manual.pendingTimers(), 0u) << "no timer once nothing waits";
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            ASSERT_TRUE(passedAt[i].has_value()) << "piece " << i;
            EXPECT_EQ(*passedAt[i], c.passAtMs[i]) << "piece " << i;
        }
    }
}

// The last piece of a body is often smaller than the turn it reserved, and the
// network's last read can take a piece past it: the difference moves the next piece,
// one taken later or one already waiting, unless a new rate has made the schedule again.
TEST(RateBudget, APieceThatMovedMoreOrLessThanItsTurnMovesTheNextPiece)
{
    const struct {
        const char* name;
        std::size_t used;
        bool newRateBetween;
        bool nextWaitsAlready;
        std::int64_t nextPassesAtMs;
    } cases[] = {
        {"all of it used", 256 << 10, false, false, 250},
        {"a quarter used", 64 << 10, false, false, 63},
        {"nothing used", 0, false, false, 0},
        {"a network read more used", (256 << 10) + (16 << 10), false, false, 266},
        {"nothing used, but the rate changed since", 0, true, false, 125},
        {"a quarter used, the next waiting already", 64 << 10, false, true, 63},
        {"nothing used, the next waiting already", 0, false, true, 0},
        {"a network read more used, the next waiting already", (256 << 10) + (16 << 10), false, true, 266},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        auto limit = limitOf(kMiB);
        RateBudget budget(limit, 0ms);
        AbortSignal stop;
        const MonoTime start = manual.monotonicNow();
        const auto first = test::startTask(budget.take(256 << 10, stop));
        ASSERT_TRUE(first->done && first->value);
        const RateBudget::Turn turn = *first->value;
        EXPECT_EQ(turn.bytes, std::size_t(256 << 10));
        EXPECT_FALSE(turn.waited);
        std::optional<std::int64_t> secondPassed;
        if (c.newRateBetween) {
            limit->set(2 * kMiB);
            std::optional<std::int64_t> other;
            auto remade = takeAndNote(budget, 256 << 10, stop, start, other); // passes at once, the schedule new
            ASSERT_TRUE(other.has_value());
        }
        std::optional<QCoro::Task<>> second;
        if (c.nextWaitsAlready)
            second.emplace(takeAndNote(budget, 256 << 10, stop, start, secondPassed));
        budget.settle(turn, c.used);
        if (!c.nextWaitsAlready)
            second.emplace(takeAndNote(budget, 256 << 10, stop, start, secondPassed));
        manual.advance(0ms);
        advanceBy(manual, 1s);
        ASSERT_TRUE(secondPassed.has_value());
        EXPECT_EQ(*secondPassed, c.nextPassesAtMs);
    }
}

TEST(RateBudget, AChangedLimitAppliesWithinASecond)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    auto limit = limitOf(50 * kMiB);
    RateBudget budget(limit);
    Connections connections(manual, budget, 12, 1 << 20);
    advanceBy(manual, 5s);
    EXPECT_GT(connections.second(4), 45 * kMiB);

    limit->set(5 * kMiB); // lowered at 5 s
    advanceBy(manual, 5s);
    for (std::int64_t s = 6; s < 10; ++s)
        EXPECT_NEAR(static_cast<double>(connections.second(s)), 5.0 * kMiB, 0.15 * 5 * kMiB) << "second " << s;

    limit->set(0); // off at 10 s: no piece waits any more
    advanceBy(manual, 2s);
    EXPECT_FALSE(budget.limited());
    EXPECT_GT(connections.second(11), 200 * kMiB) << "pieces pass as fast as they come";
}

TEST(RateBudget, WithoutALimitNothingWaitsAndAStopEndsAWait)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    RateBudget unlimited(nullptr);
    AbortSignal stop;
    auto free = unlimited.take(100 * kMiB, stop);
    ASSERT_TRUE(free.isReady());
    EXPECT_EQ(unlimited.sliceBytes(), std::numeric_limits<std::size_t>::max());

    auto limit = limitOf(kMiB);
    RateBudget budget(limit, 0ms);
    auto first = budget.take(10 * kMiB, stop); // ten seconds of the budget
    ASSERT_TRUE(first.isReady());
    auto second = budget.take(kMiB, stop);
    auto third = budget.take(kMiB, stop);
    manual.advance(500ms);
    EXPECT_FALSE(second.isReady());
    stop.abort();
    EXPECT_FALSE(second.isReady()) << "not resumed from inside the stop switch";
    manual.advance(0ms);
    EXPECT_TRUE(second.isReady()) << "a stopped run does not wait for its budget";
    EXPECT_TRUE(third.isReady());
    EXPECT_EQ(budget.waitingPieces(), 0u);
}

} // namespace
} // namespace cvn
