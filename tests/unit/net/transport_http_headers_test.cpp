// Received header lines and the header list's lookups.
#include "net/http_message.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(TransportHttpHeaders, HeaderLinesAreSplitOrRefused)
{
    struct Case {
        std::string line;
        std::optional<HttpHeader> header;
    };
    // The first colon splits the line, so a value may hold more of them, as the Location row
    // shows. Blanks around the value and the line ending are dropped, and an empty value is still
    // a header. A blank or control character in the name refuses the line, which also rejects a
    // status line that happens to contain a colon.
    const Case cases[] = {
        {"Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n", HttpHeader{"Date", "Sun, 06 Nov 1994 08:49:37 GMT"}},
        {"x-a:b", HttpHeader{"x-a", "b"}},
        {"Key:\t v \t\r\n", HttpHeader{"Key", "v"}},
        {"X-Empty:   \r\n", HttpHeader{"X-Empty", ""}},
        {"Location: https://h/a:b\n", HttpHeader{"Location", "https://h/a:b"}},
        {"HTTP/1.1 200 OK\r\n", std::nullopt},
        {"HTTP/1.1 200 OK: fine\r\n", std::nullopt},
        {"\r\n", std::nullopt},
        {"", std::nullopt},
        {" folded: continuation\r\n", std::nullopt},
        {"Name : v\r\n", std::nullopt},
        {": v\r\n", std::nullopt},
        {std::string("Na\x01me: v", 8), std::nullopt},
        {"no colon at all\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseHeaderLine(c.line), c.header);
    }
}

TEST(TransportHttpHeaders, LookupIgnoresCaseAndTakesTheFirst)
{
    // Both spellings stay in the list and the earlier one answers.
    const HttpHeaders headers{{"Set-Thing", "1"}, {"set-thing", "2"}, {"Date", "d"}};
    EXPECT_EQ(headers.value("SET-THING"), "1");
    EXPECT_EQ(headers.value("date"), "d");
    // "dat" is only a prefix of "Date"; names must match in full.
    EXPECT_FALSE(headers.value("dat"));
    EXPECT_FALSE(headers.contains("content-type"));
}

} // namespace
} // namespace cvn
