/*
 * Drives the balancer that ends a download request lagging far behind its peers, on a manual
 * clock. Each test registers requests with a callback that runs when the balancer ends them, then
 * repeats one cycle: report the bytes of a period, then advance the clock by that period so the
 * balancer compares the requests. The bytes must be added before the clock moves, or they would
 * count for the next period.
 */
#include "install/throughput_balancer.h"

#include "core/manual_clock.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Speeds in MiB/s of each request during each balancer period, and the pass after
// which each request is expected to be ended (0: never).
struct Case {
    const char* name;
    std::vector<std::vector<double>> speedsPerPass;
    std::vector<int> endedAfterPass;
};

TEST(ThroughputBalancer, EndsOnlyARequestThatStaysFarBehindFastPeers)
{
    // The first pass never brings a strike in these tables, so a request slow from the start is
    // struck at passes 2 and 3 and ended after 3. With speeds 4, 4, 4 and 0.5 the median is 4 and
    // the bar a quarter of it, 1: 0.5 is struck, exactly 1 is not. The fourth pass of that case
    // also shows that an ended request is not ended again, which would overwrite the 3 with a 4.
    const Case cases[] = {
        {"two running requests are never compared", {{8, 0.1}, {8, 0.1}, {8, 0.1}, {8, 0.1}}, {0, 0}},
        {"the slow one of four is ended at its second strike in a row",
         {{4, 4, 4, 0.5}, {4, 4, 4, 0.5}, {4, 4, 4, 0.5}, {4, 4, 4, 0.5}},
         {0, 0, 0, 3}},
        {"a request that catches up in between loses its strike",
         {{4, 4, 4, 0.5}, {4, 4, 4, 0.5}, {4, 4, 4, 2}, {4, 4, 4, 0.5}, {4, 4, 4, 3}},
         {0, 0, 0, 0}},
        {"a uniformly slow line is never cut short (median under the floor)",
         {{0.9, 0.9, 0.9, 0.01}, {0.9, 0.9, 0.9, 0.01}, {0.9, 0.9, 0.9, 0.01}},
         {0, 0, 0, 0}},
        {"exactly a quarter of the median is not too slow",
         {{4, 4, 4, 1}, {4, 4, 4, 1}, {4, 4, 4, 1}},
         {0, 0, 0, 0}},
        {"three comparable requests are enough", {{4, 4, 0.5}, {4, 4, 0.5}, {4, 4, 0.5}}, {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        ScopedClock scoped(manual);
        const ConnectionTunables tunables;
        ThroughputBalancer balancer(tunables);
        const std::size_t count = c.endedAfterPass.size();
        std::vector<int> endedAfter(count, 0);
        std::vector<ThroughputBalancer::EntryId> ids;
        int pass = 0;
        // The callback notes the current pass, counted from 1, so 0 is left to mean never ended.
        for (std::size_t i = 0; i < count; ++i)
            ids.push_back(balancer.add([&endedAfter, &pass, i] { endedAfter[i] = pass; }));
        balancer.start();
        for (const std::vector<double>& speeds : c.speedsPerPass) {
            ++pass;
            // The 5 is the balancer period in seconds, turning MiB/s into bytes per period: 4
            // MiB/s becomes 20 MiB. It has to change along with balancerPeriod.
            for (std::size_t i = 0; i < count; ++i)
                balancer.addBytes(ids[i], static_cast<std::uint64_t>(speeds[i] * kMiB * 5));
            manual.advance(tunables.balancerPeriod);
        }
        EXPECT_EQ(endedAfter, c.endedAfterPass);
    }
}

// A request the download speed limit holds back is slow because of the limit: it is
// never struck while held, and judged again like any other once it is not.
TEST(ThroughputBalancer, ARequestHeldByTheSpeedLimitIsNotJudged)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    const ConnectionTunables tunables;
    ThroughputBalancer balancer(tunables);
    int endedAfter = 0;
    int pass = 0;
    std::vector<ThroughputBalancer::EntryId> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(balancer.add([] {}));
    ids.push_back(balancer.add([&] { endedAfter = pass; }));
    balancer.start();
    // Three peers get 20 MiB a period, while the fourth gets 1000 bytes, far under a quarter of
    // the median. A hold is given anew in each period it should cover.
    auto period = [&](bool held) {
        ++pass;
        for (std::size_t i = 0; i < 3; ++i)
            balancer.addBytes(ids[i], 20u << 20);
        balancer.addBytes(ids[3], 1000);
        if (held)
            balancer.hold(ids[3]);
        manual.advance(tunables.balancerPeriod);
    };
    // Six held periods would be ample for two strikes, so any judging during the hold would show
    // here. The free passes 7 and 8 then bring both strikes.
    for (int i = 0; i < 6; ++i)
        period(true);
    EXPECT_EQ(endedAfter, 0);
    period(false);
    period(false);
    EXPECT_EQ(endedAfter, 8) << "two strikes in a row once the limit no longer holds it";
}

TEST(ThroughputBalancer, ForgetsRequestsThatEndedAndStopsSampling)
{
    ManualClock manual;
    ScopedClock scoped(manual);
    const ConnectionTunables tunables;
    ThroughputBalancer balancer(tunables);
    int ended = 0;
    std::vector<ThroughputBalancer::EntryId> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(balancer.add([&ended] { ++ended; }));
    balancer.start();
    auto period = [&](std::uint64_t slowBytes) {
        for (std::size_t i = 0; i < 3; ++i)
            balancer.addBytes(ids[i], 20u << 20);
        balancer.addBytes(ids[3], slowBytes);
        manual.advance(tunables.balancerPeriod);
    };
    period(1000);
    period(1000); // first strike
    // Removed with one strike against it, the request would be ended by the next period if it were
    // still judged. Bytes reported under its old id must do no harm.
    balancer.remove(ids[3]);
    period(1000);
    EXPECT_EQ(ended, 0);

    ids[3] = balancer.add([&ended] { ++ended; });
    // Four more slow periods would end the newly added request if sampling went on after the stop.
    balancer.stop();
    for (int i = 0; i < 4; ++i)
        period(1000);
    EXPECT_FALSE(balancer.running());
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace cvn
