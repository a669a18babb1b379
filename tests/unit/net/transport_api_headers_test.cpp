// The launcher headers of the sign-in and signed families go out in their fixed
// order; the content type only with a body. (Their values are checked on the wire
// by the integration tests.)
#include "net/api_headers.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Keeps the list's order and spelling, so one comparison of the result catches a missing, extra,
// renamed or reordered header.
std::vector<std::string> names(const HttpHeaders& headers)
{
    std::vector<std::string> out;
    for (const HttpHeader& header : headers.entries())
        out.push_back(header.name);
    return out;
}

TEST(TransportApiHeaders, SignedCallHeadersInOrder)
{
    struct Case {
        const char* name;
        std::string method;
        std::string body;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> signedNames = {"authorization", "X-Device-Fp", "X-Timestamp", "X-Nonce",
                                                  "X-Signature"};
    // With a body, content-type follows the five signed names; the comparison is by position, so
    // it has to be appended last.
    std::vector<std::string> withBody = signedNames;
    withBody.push_back("content-type");
    const Case cases[] = {
        {"GET", "GET", "", signedNames},
        {"POST without a body", "POST", "", signedNames},
        {"POST with a body", "POST", R"({"a":1})", withBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is passed in rather than read from a clock, which makes X-Timestamp exactly
        // predictable. The nonce and the signature are compared by name only.
        const HttpHeaders headers = signedCallHeaders(c.method, "/v1/me/state", c.body, "tok", "key", "fp", 1714571110);
        EXPECT_EQ(names(headers), c.expected);
        EXPECT_EQ(headers.value("authorization"), "Bearer tok");
        EXPECT_EQ(headers.value("X-Device-Fp"), "fp");
        EXPECT_EQ(headers.value("X-Timestamp"), "1714571110");
        // Without a body the name comparison above has already shown that content-type is absent.
        if (!c.body.empty()) {
            EXPECT_EQ(headers.value("content-type"), "application/json; charset=utf-8");
        }
    }
}

// Here content-type comes first, before the fingerprint header, whereas a signed call with a body
// carries it last.
TEST(TransportApiHeaders, SignInHeadersInOrder)
{
    const HttpHeaders headers = signInHeaders("fp");
    EXPECT_EQ(names(headers), (std::vector<std::string>{"content-type", "X-Device-Fp"}));
    EXPECT_EQ(headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(headers.value("X-Device-Fp"), "fp");
}

} // namespace
} // namespace cvn
