/*
 * Checks how raw hardware identifiers become one device fingerprint, from cleaning a single value
 * up to the cached result for the process. The tests follow the data: normalise reduces a value to
 * comparable text or rejects it, compose puts two such values behind a version prefix and hashes
 * them, and fromSources reads the callbacks in Sources and yields the same kind of hash.
 * fixedSources supplies constant callbacks, so the text behind each expected hash can be written
 * out by hand. The last test runs against the real machine and therefore checks form, not value.
 */
#include "net/device_fingerprint.h"

#include <regex>

#include <gtest/gtest.h>

#include "net/crypto.h"

namespace cvn {
namespace {

using fingerprint::Sources;

TEST(DeviceFingerprint, NormaliseKeepsLettersAndDigitsAndRejectsPlaceholders)
{
    struct Case {
        std::optional<std::string_view> raw;
        std::optional<std::string> normalised;
    };
    // Case and punctuation go first, and non-ASCII letters are dropped rather than transliterated,
    // which is why the last row keeps just "ncd42". A lone "0" is refused as a placeholder
    // although "0000" is kept. One digit other than zero is enough to save a long run, as in the
    // row ending in "F".
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" - . ", std::nullopt},
        {"4C4C4544-0042-3510-8052-B4C04F384D32", "4c4c4544004235108052b4c04f384d32"},
        {"  WD-WCC4N7XKJ2Z1  ", "wdwcc4n7xkj2z1"},
        {"S3Z9NB0K123456X", "s3z9nb0k123456x"},
        {"To Be Filled By O.E.M.", std::nullopt},
        {"Default string", std::nullopt},
        {"System Serial Number", std::nullopt},
        {"Not Specified", std::nullopt},
        {"N/A", std::nullopt},
        {"OEM_Default", std::nullopt},
        {"NONE", std::nullopt},
        {"0", std::nullopt},
        {"Not Available", std::nullopt},
        {"undefined", std::nullopt},
        {"Invalid", std::nullopt},
        {"Serial Number", std::nullopt},
        {"Unknown", std::nullopt},
        {"DEFAULT", std::nullopt},
        // Only from 8 characters on is a run of zeros or "f"s a blank field.
        {"0000", "0000"},
        {"0000000", "0000000"},
        {"00000000", std::nullopt},
        {"00000000-0000-0000-0000-000000000000", std::nullopt},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", std::nullopt},
        {"fffffff", "fffffff"},
        {"00000000-0000-0000-0000-00000000000F", "0000000000000000000000000000000f"},
        {"Ünïcödé 42", "ncd42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fingerprint::normalise(c.raw), c.normalised) << (c.raw ? std::string(*c.raw) : "(none)");
}

TEST(DeviceFingerprint, ComposeHashesTheVersionedTextAndIsEmptyWithoutIdentifiers)
{
    // A missing part is hashed as "-", which no normalised value can equal because punctuation is
    // stripped. The same serial therefore hashes differently in the first and second position.
    EXPECT_EQ(fingerprint::compose("abc12345", "serial9"), sha256Hex("cvn-hwid-v1:abc12345|serial9"));
    EXPECT_EQ(fingerprint::compose("abc12345", std::nullopt), sha256Hex("cvn-hwid-v1:abc12345|-"));
    EXPECT_EQ(fingerprint::compose(std::nullopt, "serial9"), sha256Hex("cvn-hwid-v1:-|serial9"));
    // With neither part the result is empty instead of the hash of "-|-", which would be one
    // shared fingerprint for every such machine.
    EXPECT_EQ(fingerprint::compose(std::nullopt, std::nullopt), "");
}

Sources fixedSources(std::optional<std::string> firmware, std::optional<std::string> disk,
                     std::optional<std::string> guid, int* guidReads = nullptr)
{
    // The callbacks are matched to Sources by position. Swapping firmware and disk would still
    // compile, since both return the same type. Each lambda holds its own copy of the value, but
    // guidReads is a plain pointer and must outlive the returned object.
    return {
        [firmware] { return firmware; },
        [disk] { return disk; },
        [guid, guidReads] {
            if (guidReads)
                ++*guidReads;
            return guid;
        },
    };
}

TEST(DeviceFingerprint, TheMachineGuidStandsInOnlyForAnUnusableFirmwareUuid)
{
    const std::string guid = "6f1b2c4e-9a0d-4e57-b7c1-2d3e4f5a6b7c";
    const std::string guidNormalised = "6f1b2c4e9a0d4e57b7c12d3e4f5a6b7c";
    struct Case {
        std::optional<std::string> firmware;
        std::optional<std::string> disk;
        std::string hashedText;
        int guidReads;
    };
    // An all-zero or all-F firmware UUID counts as unusable, just like an absent one, and the GUID
    // then takes the first position. The last row's disk serial "0000" is below the 8-character
    // limit for blank runs, so it is hashed as it stands.
    const Case cases[] = {
        {"4C4C4544-0042-3510-8052-B4C04F384D32", "WD-WCC4N7XKJ2Z1",
         "cvn-hwid-v1:4c4c4544004235108052b4c04f384d32|wdwcc4n7xkj2z1", 0},
        {"00000000-0000-0000-0000-000000000000", "WD-WCC4N7XKJ2Z1", "cvn-hwid-v1:" + guidNormalised + "|wdwcc4n7xkj2z1",
         1},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", std::nullopt, "cvn-hwid-v1:" + guidNormalised + "|-", 1},
        {std::nullopt, "To Be Filled By O.E.M.", "cvn-hwid-v1:" + guidNormalised + "|-", 1},
        {"4C4C4544-0042-3510-8052-B4C04F384D32", "0000", "cvn-hwid-v1:4c4c4544004235108052b4c04f384d32|0000", 0},
    };
    for (const Case& c : cases) {
        int guidReads = 0;
        EXPECT_EQ(fingerprint::fromSources(fixedSources(c.firmware, c.disk, guid, &guidReads)), sha256Hex(c.hashedText))
            << c.hashedText;
        // A count of 0 shows that the GUID callback is not even called when the firmware UUID is
        // usable, which a comparison of hashes alone could not reveal.
        EXPECT_EQ(guidReads, c.guidReads) << c.hashedText;
    }
}

TEST(DeviceFingerprint, NothingReadableGivesTheEmptyText)
{
    EXPECT_EQ(fingerprint::fromSources(fixedSources(std::nullopt, std::nullopt, std::nullopt)), "");
    // Values that are present but rejected must end like absent ones: a placeholder, a lone "0"
    // and an empty GUID leave nothing to hash.
    EXPECT_EQ(fingerprint::fromSources(fixedSources("To Be Filled By O.E.M.", "0", "")), "");
}

TEST(DeviceFingerprint, SerialsThatDifferOnlyInCaseOrPunctuationGiveOneFingerprint)
{
    // The GUID is spelled differently here and in the loop; both forms reduce to "guid1234", so
    // the fallback value is covered by the same rule as the serial.
    const std::string expected = fingerprint::fromSources(fixedSources(std::nullopt, "WD-WCC4N7XKJ2Z1", "GUID-1234"));
    for (const char* serial : {"wd-wcc4n7xkj2z1", "WD WCC4N7XKJ2Z1", " WDWCC4N7XKJ2Z1\n", "wd_wcc4n7.xkj2z1"})
        EXPECT_EQ(fingerprint::fromSources(fixedSources(std::nullopt, serial, "guid 1234")), expected) << serial;
}

TEST(DeviceFingerprint, TheProcessFingerprintIsComputedOnceAndWellFormed)
{
    const std::string& first = deviceFingerprint();
    // Comparing addresses rather than text proves that both calls return the same stored object.
    EXPECT_EQ(&deviceFingerprint(), &first);
    // Empty is accepted because the machine running the test may expose no usable identifier.
    // Otherwise the whole text must be a SHA-256 in lower-case hexadecimal, 64 digits.
    EXPECT_TRUE(first.empty() || std::regex_match(first, std::regex("[0-9a-f]{64}"))) << first;
}

} // namespace
} // namespace cvn
