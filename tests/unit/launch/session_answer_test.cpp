// Session and queue answers are outside input: a grant, a queue place, or nothing.
#include "launch/session_answer.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Leaves the queue unset: a grant carries no place, even when the server sent one along.
SessionAnswer granted(std::string token, std::optional<std::string> profile)
{
    SessionAnswer answer;
    answer.token = std::move(token);
    answer.profile = std::move(profile);
    return answer;
}

// Leaves the token unset, which is what tells a queue place from a grant.
SessionAnswer queued(std::optional<std::int64_t> position, std::optional<std::int64_t> total,
                     std::optional<std::int64_t> minutes)
{
    SessionAnswer answer;
    answer.queue = QueueInfo{position, total, minutes};
    return answer;
}

TEST(SessionAnswerTest, ReadsGrantsQueuePlacesAndNothingElse)
{
    struct Case {
        const char* body;
        std::optional<SessionAnswer> expected;
    };
    // A profile that is not text is dropped without spoiling the token beside it. A token that is
    // not text is no grant, and a queue that is not an object is no place, so together they give
    // nothing. Truncation goes toward zero: 3.9 becomes 3 and -0.5 becomes 0. 1e300 does not fit
    // 64 bits and is absent, yet a queue object with all three numbers absent is still an answer.
    const Case cases[] = {
        {R"({"token":"t1","profile":"eu"})", granted("t1", "eu")},
        {R"({"token":"t1","profile":null})", granted("t1", std::nullopt)},
        {R"({"token":"t1","profile":7})", granted("t1", std::nullopt)},
        // a token wins over a queue object that came with it
        {R"({"token":"t1","profile":null,"queue":{"position":2,"total":5,"waitMin":3}})", granted("t1", std::nullopt)},
        {R"({"token":null,"profile":null,"queue":{"position":10,"total":12,"waitMin":40}})", queued(10, 12, 40)},
        // numbers are truncated; missing, null or non-numbers are absent
        {R"({"token":null,"queue":{"position":3.9,"waitMin":-0.5}})", queued(3, std::nullopt, 0)},
        {R"({"queue":{"position":"3","total":null,"waitMin":1e300}})", queued(std::nullopt, std::nullopt, std::nullopt)},
        {R"({"token":null,"profile":null})", std::nullopt},
        {R"({"token":5,"queue":[1,2]})", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"token":"t1")", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseSessionAnswer(c.body), c.expected) << c.body;
}

TEST(SessionAnswerTest, ReadsQueuePollsWithATextState)
{
    const auto waiting = parseQueuePoll(R"({"state":"waiting","position":3,"total":10,"waitMin":20})");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->state, "waiting");
    EXPECT_EQ(waiting->place, (QueueInfo{3, 10, 20}));

    // An admitted player no longer has a place, so a null position is accepted and the remaining
    // number is still read.
    const auto admitted = parseQueuePoll(R"({"state":"admitted","position":null,"total":4,"waitMin":null})");
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->state, "admitted");
    EXPECT_EQ(admitted->place, (QueueInfo{std::nullopt, 4, std::nullopt}));

    // A poll without a text state is refused whole, even if it carries a usable position. Valid
    // JSON that is not an object and JSON that breaks off are refused too.
    for (const char* bad : {R"({"state":null})", R"({"state":1})", R"({"position":3})", R"("waiting")", "{"})
        EXPECT_FALSE(parseQueuePoll(bad)) << bad;
}

} // namespace
} // namespace cvn
