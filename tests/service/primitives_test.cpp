// The service's own pure pieces where a slip would not show in a round trip with its
// own client: strict base64, date texts, password hashes.
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "service/accounts/password_hash.h"
#include "service/common/base64.h"
#include "service/common/utc_time.h"

namespace cvn::service {
namespace {

// The table fixes what each text must decode to, with nullopt for a refusal, so the empty text, a
// valid encoding of no bytes, stays distinct from an error.
TEST(Base64Test, DecodingIsStrict)
{
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // std::string(1, '\0') is spelled out because a plain "\0" literal would convert to an empty
    // string. "/+8=" stands for 63, 62, 60: 18 bits that give ff ef and two zero spare bits. In
    // "AB==" the B leaves a spare bit set.
    const Case standard[] = {
        {"", std::string()},
        {"AA==", std::string(1, '\0')},
        {"AAA=", std::string(2, '\0')},
        {"/+8=", std::string("\xff\xef")},
        {"AB==", std::nullopt},   // spare bits set
        {"AA=", std::nullopt},    // length
        {"A===", std::nullopt},   // too much padding
        {"AA=A", std::nullopt},   // padding inside
        {"AA AA", std::nullopt},  // blank
        {"-_8=", std::nullopt},   // URL-safe alphabet
    };
    for (const Case& c : standard)
        EXPECT_EQ(decodeBase64(c.text), c.bytes) << c.text;
    // The URL-safe form goes without padding: three characters carry 18 bits, here fb ff. A lone
    // character holds 6 bits, too few for a byte.
    EXPECT_EQ(decodeBase64Url("-_8"), std::string("\xfb\xff"));
    EXPECT_EQ(decodeBase64Url("-_8="), std::nullopt);
    EXPECT_EQ(decodeBase64Url("A"), std::nullopt);
    for (std::size_t n = 0; n < 40; ++n) {
        std::string bytes;
        // Lengths 0 to 39 reach each remainder modulo 3. The values wrap past 255: i 6 with n 34
        // gives 256, a zero byte.
        for (std::size_t i = 0; i < n; ++i)
            bytes += char(i * 37 + n);
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes);
        EXPECT_EQ(decodeBase64Url(encodeBase64Url(bytes)), bytes);
    }
}

TEST(UtcTimeTest, ReadsAndWritesIsoAndHttpDates)
{
    EXPECT_EQ(parseIsoUtc("2030-01-01T00:00:00Z"), 1893456000);
    EXPECT_EQ(parseIsoUtc("2030-01-01"), 1893456000);
    // The offset is subtracted to get UTC, so 02:00 at +02:00 and 19:00 the evening before at
    // -05:00 are both midnight.
    EXPECT_EQ(parseIsoUtc("2030-01-01T02:00:00+02:00"), 1893456000);
    EXPECT_EQ(parseIsoUtc("2029-12-31T19:00:00-05:00"), 1893456000);
    // A time needs a zone, a zone needs a time, and offset hours need two digits.
    for (const char* bad : {"2030-02-30", "2030-01-01T24:00:00Z", "2030-01-01T00:00:00", "30-01-01", "2030-01-01Z",
                            "2030-01-01T00:00:00+2:00", ""})
        EXPECT_EQ(parseIsoUtc(bad), std::nullopt) << bad;
    EXPECT_EQ(isoUtc(1893456000), "2030-01-01T00:00:00Z");
    EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(PasswordHashTest, VerifiesOnlyTheRightPasswordAndSaneEncodings)
{
    const std::string hash = hashPassword("correct horse");
    EXPECT_TRUE(verifyPassword("correct horse", hash));
    EXPECT_FALSE(verifyPassword("correct horse ", hash));
    EXPECT_NE(hashPassword("correct horse"), hash); // salted
    // Rebuilds the valid hash with one '$'-separated field replaced, so a refusal comes from that
    // field alone.
    const auto swap = [&](std::size_t field, const std::string& value) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(hash);
        while (std::getline(in, part, '$'))
            parts.push_back(part);
        parts.at(field) = value;
        std::string joined;
        for (std::size_t i = 0; i < parts.size(); ++i)
            joined += (i ? "$" : "") + parts[i];
        return joined;
    };
    EXPECT_FALSE(verifyPassword("correct horse", swap(0, "bcrypt")));
    EXPECT_FALSE(verifyPassword("correct horse", swap(1, "40")));     // absurd cost
    EXPECT_FALSE(verifyPassword("correct horse", swap(4, "%%%")));    // salt not base64
    EXPECT_FALSE(verifyPassword("correct horse", swap(5, "AAAA")));   // short hash
    EXPECT_FALSE(verifyPassword("correct horse", ""));
}

} // namespace
} // namespace cvn::service
