/*
 * Feeds failures and successes to the connection health counter and checks when it asks for a new
 * client. A request needs more failures in a row than the threshold of 3 and, after an earlier
 * request, a gap of at least 20 seconds on the manual clock. Granting one sets the count back to
 * zero.
 */
#include "install/connection_health.h"

#include "core/manual_clock.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

class ConnectionHealthTest : public ::testing::Test {
protected:
    // How many of count failures in a row asked for a new client.
    int replacementsAfter(int count)
    {
        int replacements = 0;
        for (int i = 0; i < count; ++i)
            replacements += m_health.countFailure() ? 1 : 0;
        return replacements;
    }

    ManualClock m_clock;
    ScopedClock m_scoped{m_clock};
    ConnectionHealth m_health{3, 20s};
};

TEST_F(ConnectionHealthTest, TheFirstReplacementComesAtTheFourthFailureInARow)
{
    EXPECT_EQ(replacementsAfter(3), 0);
    EXPECT_EQ(m_health.failures(), 3);
    EXPECT_TRUE(m_health.countFailure());
    EXPECT_EQ(m_health.failures(), 0);
}

TEST_F(ConnectionHealthTest, ASuccessStartsTheCountAgain)
{
    EXPECT_EQ(replacementsAfter(3), 0);
    m_health.succeeded();
    // Without the reset, the first of these would be the fourth in a row and ask for a
    // replacement.
    EXPECT_EQ(replacementsAfter(3), 0);
    EXPECT_EQ(m_health.failures(), 3);
}

TEST_F(ConnectionHealthTest, ReplacementsAreAtLeastTheSpacingApart)
{
    EXPECT_EQ(replacementsAfter(4), 1);
    m_clock.advance(19'999ms);
    EXPECT_EQ(replacementsAfter(4), 0); // within 20 whole seconds of the last one
    // A request refused for its timing keeps the count, so the next failure after the gap is
    // enough.
    EXPECT_EQ(m_health.failures(), 4);
    m_clock.advance(1ms);
    EXPECT_TRUE(m_health.countFailure());
}

TEST_F(ConnectionHealthTest, AConnectionThatNeverOpenedJumpsToTheThreshold)
{
    m_health.raiseTo(3);
    EXPECT_EQ(m_health.failures(), 3);
    EXPECT_TRUE(m_health.countFailure());
    // The replacement above cleared the count, so these two bring it to 2.
    EXPECT_EQ(replacementsAfter(2), 0);
    m_health.raiseTo(1); // never lowers the count
    EXPECT_EQ(m_health.failures(), 2);
}

} // namespace
} // namespace cvn
