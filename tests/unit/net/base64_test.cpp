/*
 * Checks both Base64 encoders and the strict decoder. Known pairs fix the exact output, a round
 * trip feeds binary data through encoder and decoder together, and a list of malformed texts shows
 * what the decoder turns down. Decoding returns an optional, so a refusal is an empty result and
 * differs from a successful decode of empty text.
 */
#include "net/base64.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(Base64, EncodesTheRfc4648VectorsInBothAlphabets)
{
    struct Case {
        std::string bytes;
        std::string standard;
        std::string urlNoPad;
    };
    // The bytes fb ff bf split into the six-bit values 62, 63, 62, 63, exactly the two characters
    // in which the alphabets differ. The pair of zero bytes is built with a length, because a
    // plain literal would end at the first one.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/", "-_-_"},
        {std::string("\0\0", 2), "AAA=", "AAA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.standard);
        EXPECT_EQ(base64UrlEncodeNoPad(c.bytes), c.urlNoPad);
        EXPECT_EQ(base64Decode(c.standard), c.bytes) << c.standard;
    }
}

TEST(Base64, DecodingRoundTripsEveryByteValueAtEveryLength)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Steps of 7 give the remainders 0, 1 and 2 in turn when divided by three, so no padding, two
    // signs and one sign all occur.
    for (std::size_t length = 0; length <= bytes.size(); length += 7) {
        const std::string part = bytes.substr(0, length);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << length;
    }
}

TEST(Base64, DecodingRefusesEverythingButStrictStandardBase64)
{
    // In "Zh==" the h stands for 33, binary 100001, and its last four bits carry no data. They
    // must be zero, otherwise several texts would decode to the same bytes.
    const char* const refused[] = {
        "Zg",         // padding missing
        "Zg=",        // length not a multiple of four
        "Zm9v\n",     // line break
        " Zm9v",      // leading space
        "Zm 9v",      // inner space
        "Zm9vYg==\r\n",
        "-_-_",       // URL-safe alphabet
        "Zg==Zg==",   // padding in the middle
        "Z===",       // three padding characters
        "====",
        "=Zm9",
        "Zm=v",
        "Zh==",       // unused bits set: not the text any encoder produces
        "Zm9=",
        "Zm9v!A==",
    };
    for (const char* text : refused)
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    // The explicit length keeps the zero byte in the text, so the decoder has to reject it instead
    // of stopping there.
    EXPECT_FALSE(base64Decode(std::string_view("Zm9\0", 4)).has_value());
    // The text is eight bytes long and so passes the length rule; the two bytes above 127 are what
    // gets it refused.
    EXPECT_FALSE(base64Decode("Zm9v\xC3\xA9==").has_value());
}

} // namespace
} // namespace cvn
