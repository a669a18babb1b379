// The Content-Range of a range answer: parsed strictly, and matched against the
// bytes the request asked for before any of them is written.
#include "net/content_range.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(TransportContentRange, ValuesAreParsedOrRefused)
{
    struct Case {
        std::string value;
        bool valid;
        std::int64_t first = 0;
        std::int64_t last = 0;
        std::optional<std::int64_t> complete;
    };
    const Case cases[] = {
        {"bytes 0-99/100", true, 0, 99, 100},
        {"bytes 16777216-33554431/209715200", true, 16777216, 33554431, 209715200},
        {"Bytes 5-5/*", true, 5, 5, std::nullopt},
        {"bytes 0-99/99", false},          // ends beyond the file
        {"bytes 10-9/100", false},         // backwards
        {"bytes */100", false},            // unsatisfied
        {"bytes 0-99", false},             // no length
        {"bytes 0-99/100 ", false},        // trailing text
        {"bytes -1-99/100", false},
        {"bytes 0-99/100, 200-299/300", false},
        {"items 0-99/100", false},
        {"bytes 0-99999999999999999999/100", false}, // overflows
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<ContentRange> range = parseContentRange(c.value);
        ASSERT_EQ(range.has_value(), c.valid);
        if (!range)
            continue;
        EXPECT_EQ(range->first, c.first);
        EXPECT_EQ(range->last, c.last);
        EXPECT_EQ(range->completeLength, c.complete);
    }
}

TEST(TransportContentRange, AnAnswerMustCarryExactlyTheRequestedBytes)
{
    struct Case {
        const char* header; // nullptr: none
        std::int64_t first;
        std::optional<std::int64_t> last;
        bool answers;
    };
    const Case cases[] = {
        {"bytes 100-199/1000", 100, 199, true},
        {"bytes 100-199/1000", 100, 299, false}, // shorter than asked
        {"bytes 0-199/1000", 100, 199, false},   // another start
        {"bytes 100-999/1000", 100, std::nullopt, true},
        {"bytes 100-999/*", 100, std::nullopt, true},
        {"bytes 100-499/1000", 100, std::nullopt, false}, // stops before the end
        {"bytes 0-999/1000", 100, std::nullopt, false},
        {nullptr, 100, 199, false},                        // multipart or missing
        {"garbage", 100, 199, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header ? c.header : "(none)");
        HttpHead head{206, {}};
        if (c.header)
            head.headers.add("Content-Range", c.header);
        EXPECT_EQ(answersRange(head, c.first, c.last), c.answers);
    }
}

} // namespace
} // namespace cvn
