// catalogue.log: stamped lines, the 256 KiB rule, the debug copy, and error texts
// with the service address hidden.
#include "catalogue/catalogue_log.h"
#include "catalogue/sanitise_error.h"
#include "core/debug_log.h"
#include "core/files.h"
#include "core/manual_clock.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace cvn {
namespace {

// A file that cannot be read becomes "<missing>", so it is not mistaken for an empty one and the
// failure message shows it.
std::string fileText(const std::filesystem::path& path)
{
    return readWholeFile(path).value_or("<missing>");
}

TEST(CatalogueLogTest, AppendsStampedLinesAndCopiesThemToTheDebugOutput)
{
    test::TempDir data;
    std::vector<std::string> debug;
    // The sink holds a reference to debug, so it is taken out again while the vector still exists;
    // a later line would otherwise go through a dangling reference.
    setDebugSink([&](std::string_view line) { debug.emplace_back(line); });
    // Nothing here creates "nested", so the log has to make the folder itself.
    const CatalogueLog log(data.path() / "nested");
    log.write("boot: launcher 1.0.15");
    log.write("200, 2 bytes, 0 games (5 ms)");
    setDebugSink({});

    const std::string text = fileText(data.path() / "nested" / "catalogue.log");
    // regex_match must cover the whole text: exactly two lines, in order, each ending in a
    // newline. The optional group accepts three or six fraction digits.
    const std::regex lines(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? boot: launcher 1\.0\.15\n)"
                           R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})? 200, 2 bytes, 0 games \(5 ms\)\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
    EXPECT_EQ(debug, (std::vector<std::string>{"catalogue: boot: launcher 1.0.15",
                                               "catalogue: 200, 2 bytes, 0 games (5 ms)"}));
}

TEST(CatalogueLogTest, EmptiesTheFileOnlyWhenItIsLargerThan256KiB)
{
    struct Case {
        std::uintmax_t size;
        bool emptied;
    };
    // 256 * 1024 = 262144 bytes are kept and one byte more is emptied. The size is judged before
    // the new line goes in: the first case ends above the limit and still keeps its old text.
    for (const Case c : {Case{262144, false}, Case{262145, true}}) {
        test::TempDir data;
        const auto file = data.path() / "catalogue.log";
        ASSERT_TRUE(writeFileInPlace(file, std::string(c.size, 'x')));
        CatalogueLog(data.path()).write("next");
        const auto size = std::filesystem::file_size(file);
        if (c.emptied)
            EXPECT_LT(size, 100u) << c.size;
        else
            EXPECT_GT(size, c.size) << c.size;
        EXPECT_TRUE(fileText(file).ends_with(" next\n"));
    }
}

TEST(CatalogueLogTest, StampsWithTheLauncherClock)
{
    // This is 2024-05-01 13:45:10.123 UTC. The pattern below fixes seconds and milliseconds but
    // leaves the hour, the minute and the last digit of the day open, since a time zone can shift
    // those.
    ManualClock manual(std::chrono::system_clock::from_time_t(1714571110) + std::chrono::milliseconds(123));
    ScopedClock use(manual);
    test::TempDir data;
    CatalogueLog(data.path()).write("x");
    EXPECT_TRUE(std::regex_match(fileText(data.path() / "catalogue.log"),
                                 std::regex(R"(2024-05-0\dT\d\d:\d\d:10\.123 x\n)")));
}

TEST(CatalogueLogTest, WithoutADataFolderOrWithAnUnwritableOneNothingFails)
{
    CatalogueLog(std::nullopt).write("no folder");
    test::TempDir data;
    // With a plain file in the folder's place the log cannot be created; write must swallow that
    // and leave the file's text alone.
    ASSERT_TRUE(writeFileInPlace(data.path() / "file", "a file where the folder should be"));
    const CatalogueLog blocked(data.path() / "file");
    blocked.write("swallowed");
    EXPECT_EQ(fileText(data.path() / "file"), "a file where the folder should be");
}

TEST(SanitiseErrorTest, HidesTheServiceAddressAndItsHost)
{
    struct Case {
        const char* error;
        const char* base;
        const char* expected;
    };
    // The third case needs the whole base replaced before the bare host: host first would leave
    // the scheme and port 4431 standing around the placeholder.
    const Case cases[] = {
        {"status 500 (https://api.example.com:8443/v1/catalogue)", "https://api.example.com:8443",
         "status 500 (<api>/v1/catalogue)"},
        {"Could not resolve host: api.example.com", "https://api.example.com", "Could not resolve host: <api>"},
        {"connect to 127.0.0.1 port 4431 failed; again https://127.0.0.1:4431", "https://127.0.0.1:4431",
         "connect to <api> port 4431 failed; again <api>"},
        {"[::1] refused", "https://[::1]:8443/base", "<api> refused"},
        {"nothing to hide", "https://api.example.com", "nothing to hide"},
        {"api.example.com stays without a parsable base", "api.example.com", "<api> stays without a parsable base"},
        {"empty base leaves the text", "", "empty base leaves the text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitiseError(c.error, c.base), c.expected) << c.error;
}

TEST(SanitiseErrorTest, HostOfAddress)
{
    // User info, port, path, query and fragment are all cut away. Without a scheme, or with
    // nothing after it, the host is empty.
    EXPECT_EQ(hostOfAddress("https://user:pw@host.example:1/p?q#f"), "host.example");
    EXPECT_EQ(hostOfAddress("https://host.example"), "host.example");
    EXPECT_EQ(hostOfAddress("host.example"), "");
    EXPECT_EQ(hostOfAddress("https://"), "");
}

} // namespace
} // namespace cvn
