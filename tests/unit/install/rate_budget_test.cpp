// The download speed limit's schedule on the manual clock: twelve connections taking
// pieces as fast as they can keep to the limit together, second by second; a change
// of the limit applies within a second; a stop ends a wait at once.
#include "install/rate_budget.h"

#include "core/manual_clock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace cvn {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMiB = 1'048'576;

// Connections that each take pieces of pieceBytes as fast as the budget lets them
// (as DownloadConnections does: in slices), counting the bytes let through per
// second of the manual clock.
class Connections {
public:
    Connections(RateBudget& budget, int count, std::size_t pieceBytes)
    {
        for (int i = 0; i < count; ++i)
            m_tasks.push_back(run(budget, pieceBytes));
    }
    ~Connections() { m_stop.abort(); }

    std::int64_t second(std::int64_t index) const
    {
        const auto found = m_perSecond.find(index);
        return found == m_perSecond.end() ? 0 : found->second;
    }
    int heldPieces() const { return m_held; }
    AbortSignal& stop() { return m_stop; }

private:
    QCoro::Task<> run(RateBudget& budget, std::size_t pieceBytes)
    {
        while (!m_stop.aborted()) {
            for (std::size_t left = pieceBytes; left > 0 && !m_stop.aborted();) {
                const std::size_t slice = std::min(left, budget.sliceBytes());
                auto taking = budget.take(slice, m_stop);
                if (co_await taking)
                    ++m_held;
                left -= slice;
                const auto elapsed = std::chrono::duration_cast<Millis>(clock().monotonicNow() - m_start).count();
                m_perSecond[elapsed / 1000] += static_cast<std::int64_t>(slice);
            }
            co_await sleepFor(1ms); // the next piece arrives from the network
        }
    }

    MonoTime m_start = clock().monotonicNow();
    AbortSignal m_stop;
    std::map<std::int64_t, std::int64_t> m_perSecond;
    int m_held = 0;
    std::vector<QCoro::Task<>> m_tasks;
};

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
    } cases[] = {
        {"5 MB/s, pieces of 1 MiB", 5 * kMiB, 1 << 20},
        {"50 MB/s, pieces of 256 KiB", 50 * kMiB, 256 << 10},
        {"0.1 MB/s, pieces of 64 KiB", kMiB / 10, 64 << 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        auto limit = std::make_shared<DownloadRateLimit>();
        limit->set(c.limit);
        RateBudget budget(limit);
        Connections connections(budget, 12, c.piece);
        advanceBy(manual, 30s);

        std::int64_t total = 0;
        for (std::int64_t s = 0; s < 30; ++s) {
            total += connections.second(s);
            EXPECT_LE(connections.second(s), c.limit * 115 / 100) << "second " << s;
            if (s > 0)
                EXPECT_GE(connections.second(s), c.limit * 90 / 100) << "second " << s;
        }
        EXPECT_NEAR(static_cast<double>(total) / 30.0, static_cast<double>(c.limit), c.limit * 0.03);
        EXPECT_GT(connections.heldPieces(), 0);
    }
}

TEST(RateBudget, AChangedLimitAppliesWithinASecond)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    auto limit = std::make_shared<DownloadRateLimit>();
    limit->set(50 * kMiB);
    RateBudget budget(limit);
    Connections connections(budget, 12, 1 << 20);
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

    auto limit = std::make_shared<DownloadRateLimit>();
    limit->set(kMiB);
    RateBudget budget(limit, 0ms);
    auto first = budget.take(10 * kMiB, stop); // ten seconds of the budget
    ASSERT_TRUE(first.isReady());
    auto second = budget.take(kMiB, stop);
    manual.advance(500ms);
    EXPECT_FALSE(second.isReady());
    stop.abort();
    manual.advance(100ms);
    EXPECT_TRUE(second.isReady()) << "a stopped run does not wait for its budget";
}

} // namespace
} // namespace cvn
