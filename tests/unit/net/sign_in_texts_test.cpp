/*
 * Checks the wording shown when a sign-in is refused and the reading of the answer when it
 * succeeds. formatBanUntil turns an optional end time into a local date, retryWaitText turns
 * seconds into minutes, and signInRefusalText builds the full message from an AuthError.
 * parseAuthSession accepts a JSON answer or returns nothing. The date test changes the
 * process-wide TZ variable, so it depends on tzset after each change.
 */
#include "net/api_errors.h"
#include "net/auth_session.h"
#include "net/sign_in_texts.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(FormatBanUntil, PermanentUnlessADateTimeAndLocalDateOtherwise)
{
    test::ScopedEnv utc("TZ", "UTC");
    // The C library keeps its own copy of the time zone, so setting TZ is not enough; tzset makes
    // it read the variable again.
    tzset();
    EXPECT_EQ(formatBanUntil(std::nullopt), "Permanent");
    // Text that is not a date-time is treated like a ban without an end, not shown to the user as
    // it came.
    EXPECT_EQ(formatBanUntil(std::string("soon")), "Permanent");
    EXPECT_EQ(formatBanUntil(std::string("")), "Permanent");
    EXPECT_EQ(formatBanUntil(std::string("2026-03-05T10:00:00Z")), "Until Mar 5, 2026");
    EXPECT_EQ(formatBanUntil(std::string("2030-01-01T00:00:00Z")), "Until Jan 1, 2030");
    {
        test::ScopedEnv tokyo("TZ", "Asia/Tokyo");
        tzset();
        // Tokyo is nine hours ahead of UTC, so 20:00 on December 31 is already 05:00 on January 1
        // there, and the year changes as well.
        EXPECT_EQ(formatBanUntil(std::string("2026-12-31T20:00:00Z")), "Until Jan 1, 2027") << "local time";
    }
    tzset();
}

TEST(RetryWaitText, RoundsMinutesUpAndSaysAMinuteForOneOrLess)
{
    // Rounding up never promises too short a wait: 61 seconds become 2 minutes, while exactly 120
    // stay at 2. Zero also reads "a minute".
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "a minute"}, {1, "a minute"}, {60, "a minute"}, {61, "2 minutes"}, {120, "2 minutes"}, {600, "10 minutes"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(retryWaitText(seconds), text) << seconds;
}

TEST(SignInRefusalText, SuspensionJoinsReasonAndEnd)
{
    AuthError banned;
    banned.banned = true;
    // With no reason set, the "·" separator is left out too.
    EXPECT_EQ(signInRefusalText(banned), "This account has been suspended — Permanent");
    banned.reason = "Cheating / third-party tools";
    banned.retryAfterSeconds = 30; // a ban outranks the wait
    EXPECT_EQ(signInRefusalText(banned), "This account has been suspended — Cheating / third-party tools · Permanent");
}

TEST(ParseAuthSession, NeedsEveryRequiredTextMember)
{
    // Left without its closing brace so that each case can end the object or append a refreshToken
    // member first.
    const char* base = R"({"accessToken":"a","signingKey":"s","encryptionKey":"e","displayName":"d","email":"m")";
    struct Case {
        std::string json;
        bool usable;
    };
    // refreshToken may be absent or null, but a value of another type makes the whole session
    // unusable. A required member that is missing or not text does the same, and an array is
    // refused without an exception.
    const Case cases[] = {
        {std::string(base) + "}", true},
        {std::string(base) + R"(,"refreshToken":"r"})", true},
        {std::string(base) + R"(,"refreshToken":null})", true},
        {std::string(base) + R"(,"refreshToken":5})", false},
        {R"({"accessToken":"a","signingKey":"s","encryptionKey":"e","displayName":"d"})", false},
        {R"({"accessToken":1,"signingKey":"s","encryptionKey":"e","displayName":"d","email":"m"})", false},
        {"[]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseAuthSession(Json::parse(c.json)).has_value(), c.usable) << c.json;
    EXPECT_EQ(parseAuthSession(Json::parse(std::string(base) + R"(,"refreshToken":"r"})"))->refreshToken, "r");
}

} // namespace
} // namespace cvn
