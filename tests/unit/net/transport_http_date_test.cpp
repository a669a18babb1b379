// HTTP dates in the three forms servers send, and everything that must be refused.
#include "net/http_date.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

struct DateCase {
    const char* text;
    std::optional<std::int64_t> unixSeconds; // none: refused
};

// Reduces the parsed time point to whole seconds since its clock's epoch, so the table does not
// depend on the clock's tick. A refused text stays an empty optional, which lets one EXPECT_EQ
// cover both outcomes.
std::optional<std::int64_t> parsedSeconds(const char* text)
{
    const auto parsed = parseHttpDate(text);
    if (!parsed)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count();
}

TEST(TransportHttpDate, ReadsTheThreeFormsAndRefusesTheRest)
{
    // The first three rows are one instant in three spellings; ten days later adds 864000 seconds,
    // giving 784975777. The form without a comma pads a one-digit day with a second space, so "Nov
    // 6" with a single space is refused. Two-digit years split at 70: "70" is 1970 and gives 0,
    // while "69" is 2069 and gives 3155759999. Second 60 is accepted and counts as the following
    // midnight, 1483228800, but 61 is refused. Days are checked against the month and year, so 29
    // February passes in 2024 and fails in 2023.
    const DateCase cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Wed Nov 16 08:49:37 1994", 784975777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Thu, 29 Feb 2024 12:00:00 GMT", 1709208000},
        {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228800}, // a leap second
        {"Tuesday, 01-Jan-30 00:00:00 GMT", 1893456000},
        {"Thursday, 01-Jan-70 00:00:00 GMT", 0},
        {"Tuesday, 31-Dec-69 23:59:59 GMT", 3155759999},
        // refused
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
        {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Fun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Wed, 29 Feb 2023 08:49:37 GMT", std::nullopt},
        {"Sun, 00 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:61 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 8:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:3x GMT", std::nullopt},
        {"Sunday, 06-Nov-1994 08:49:37 GMT", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"Sun Nov  6 08:49:37 94", std::nullopt},
        {"Sun Nov 06 08:49:37 1994 GMT", std::nullopt},
        {"Sun Nov  6 08:49:37 9194", std::nullopt}, // beyond what the clock holds
        {"Sun, 06 Nov 0001 08:49:37 GMT", std::nullopt},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsedSeconds(c.text), c.unixSeconds);
    }
}

} // namespace
} // namespace cvn
