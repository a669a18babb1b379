// The back-off between attempts and the stoppable waits, on the manual clock.
#include "core/manual_clock.h"
#include "install/back_off.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

TEST(BackOff, DoublesFromFourSecondsUpToFifteenTimesTheRandomFactor)
{
    const DownloadTunables tunables;
    struct Case {
        int attempt;
        double random01;
        Millis expected;
    };
    // The rows fit min(4000 * 2^(attempt - 2), 15000) times (0.75 + random01 / 2). Attempt 4 would
    // give 16000 and is capped before the factor, so 0.25 yields 15000 * 0.875 = 13125. 0.999999
    // yields 4999.998, expected as 5000.
    for (const Case& c : {Case{2, 0.0, 3000ms}, Case{2, 0.5, 4000ms}, Case{2, 0.999999, 5000ms},
                          Case{3, 0.0, 6000ms}, Case{3, 0.5, 8000ms}, Case{4, 0.5, 15000ms},
                          Case{9, 0.0, 11250ms}, Case{4, 0.25, 13125ms}})
        EXPECT_EQ(backOffDelay(c.attempt, c.random01, tunables), c.expected) << c.attempt << " " << c.random01;
    EXPECT_EQ(backOffDelay(3, 0.1234, tunables), 6494ms); // 8000 * 0.8117 = 6493.6: whole milliseconds
}

class StoppableWait : public ::testing::Test {
protected:
    std::shared_ptr<test::TaskOutcome<bool>> startWait(Millis total)
    {
        return test::startTask(waitUnlessStopped(total, 100ms, stop));
    }

    ManualClock clock;
    ScopedClock installed{clock};
    StopRequest stop;
};

TEST_F(StoppableWait, EndsWhenTheTimeHasPassed)
{
    // 4250 is no multiple of the 100 ms step, so the last step has to be cut to 50 ms; a full one
    // would end the wait at 4300.
    auto wait = startWait(4250ms);
    clock.advance(4249ms);
    EXPECT_FALSE(wait->done);
    clock.advance(1ms);
    ASSERT_TRUE(wait->done);
    EXPECT_TRUE(*wait->value);
}

TEST_F(StoppableWait, APauseOrCancelEndsItWithinOneStep)
{
    for (std::atomic<bool>* flag : {&stop.pause, &stop.cancel}) {
        *flag = false;
        auto wait = startWait(8000ms);
        // The flag goes up in the middle of a step. The wait looks at it at multiples of 100 ms,
        // so 1099 ms shows nothing yet and 1100 ms ends it.
        clock.advance(1050ms);
        *flag = true;
        clock.advance(49ms);
        EXPECT_FALSE(wait->done);
        clock.advance(1ms);
        ASSERT_TRUE(wait->done);
        EXPECT_FALSE(*wait->value);
        *flag = false;
    }
}

} // namespace
} // namespace cvn
