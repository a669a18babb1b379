/*
 * Runs the UTF-8 validator over a table of byte strings, with accepted forms first and then one
 * row for each kind of fault. The reason in each row is printed when its expectation fails, since
 * the bytes themselves may not be printable.
 */
#include "core/utf8.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(Utf8, AcceptsWellFormedAndRejectsEveryIllFormedShape)
{
    struct Case {
        // A std::string rather than a C string, because the NUL row needs its length of 3 given
        // explicitly; otherwise it would end after "a".
        std::string bytes;
        bool valid;
        const char* why;
    };
    const Case cases[] = {
        {"", true, "empty"},
        {"plain ascii", true, "ascii"},
        {"\xC3\xA9", true, "2-byte"},
        {"\xE2\x80\xA6", true, "ellipsis"},
        {"\xF0\x9F\x8E\xAE", true, "4-byte"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {std::string("a\0b", 3), true, "NUL is valid UTF-8"},
        {"\x80", false, "lone continuation"},
        {"\xC3", false, "truncated 2-byte"},
        {"\xE2\x80", false, "truncated 3-byte"},
        {"\xC0\xAF", false, "overlong 2-byte"},
        {"\xE0\x80\xAF", false, "overlong 3-byte"},
        {"\xF0\x80\x80\xAF", false, "overlong 4-byte"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
        {"\xF5\x80\x80\x80", false, "invalid lead"},
        {"\xC3\x28", false, "bad continuation"},
        {"\xFF", false, "0xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.why;
}

} // namespace
} // namespace cvn
