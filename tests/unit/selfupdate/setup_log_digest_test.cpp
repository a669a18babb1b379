// The installer log's digest: time stamps and blank lines dropped, the last six
// lines kept, the home folder hidden, the length limited.
#include "selfupdate/setup_log_digest.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cvn {
namespace {

std::string numberedLines(int count, const std::string& prefix = "2026-12-16 06:24:21.125   ")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + "Line " + std::to_string(i) + "\r\n";
    return text;
}

TEST(SetupLogDigest, KeepsTheLastLinesWithoutTheirTimeStamps)
{
    struct Case {
        std::string log;
        std::string digest;
    };
    const Case cases[] = {
        {numberedLines(10), "Line 5 | Line 6 | Line 7 | Line 8 | Line 9 | Line 10"},
        {numberedLines(3, "2026-12-16 06:24:21 "), "Line 1 | Line 2 | Line 3"},
        {numberedLines(2, "\t"), "Line 1 | Line 2"},
        // The installer ends its lines with CR LF: a line of a stamp alone empties.
        {"2026-12-16 06:24:21.125\r\n2026-12-16 06:24:22   \r\n\r\n   \r\n", "empty setup log"},
        {"", "empty setup log"},
        // Only a stamp followed by a blank is one; only the first is removed.
        {"2026-12-16 06:24:21.5 2026-12-16 06:24:22 Done", "2026-12-16 06:24:22 Done"},
        {"2026-12-16 06:24:21Done\n2026-1-16 06:24:21 Short", "2026-12-16 06:24:21Done | 2026-1-16 06:24:21 Short"},
        {"2026-12-16 06:24:21. Dot", "2026-12-16 06:24:21. Dot"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digestSetupLog(c.log, {}), c.digest) << c.log;
}

TEST(SetupLogDigest, HidesTheHomeFolderAndKeepsTheLast280Characters)
{
    EXPECT_EQ(digestSetupLog("Dest: C:\\Users\\Ann\\Launcher\nC:\\Users\\Ann done", {"C:\\Users\\Ann"}),
              "Dest: <home>\\Launcher | <home> done");

    const std::string longLine = "é" + std::string(400, 'x') + "END";
    const std::string digest = digestSetupLog(longLine, {});
    EXPECT_EQ(digest, std::string(277, 'x') + "END");

    // Latin-1 logs come out as UTF-8, cut on whole characters.
    EXPECT_EQ(digestSetupLog("Caf\xe9 \xfc" + std::string(""), {}), "Café ü");
    EXPECT_EQ(digestSetupLog("\xe9" + std::string(279, 'y'), {}), "é" + std::string(279, 'y'));
    EXPECT_EQ(digestSetupLog("\xe9\xe9" + std::string(279, 'y'), {}), "é" + std::string(279, 'y'));
}

TEST(SetupLogDigest, NamesAMissingLog)
{
    test::TempDir dir;
    EXPECT_EQ(setupLogDigest(std::nullopt), "no setup log");
    EXPECT_EQ(setupLogDigest((dir / "absent.log").string()), "no setup log");
    std::ofstream(dir / "setup.log") << "2026-12-16 06:24:21.125   Fatal: access denied\n";
    EXPECT_EQ(setupLogDigest((dir / "setup.log").string()), "Fatal: access denied");
}

} // namespace
} // namespace cvn
