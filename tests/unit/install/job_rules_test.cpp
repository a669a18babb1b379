// The install job's own rules: retry waits and when they are at their longest, when a
// failure is reported, when a pass counts as progress, when a file that keeps failing
// its check stops the job, how a play request ages, how often the running job is
// saved, and the address of a build's file on the download server.
#include "install/job_rules.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;

namespace cvn {
namespace {

TEST(JobRules, AJobCopiesFromTheFolderTheGameIsInstalledInWhenItWorksInAnother)
{
    const std::optional<std::string> installed = "1.0.0";
    const struct {
        const char* name;
        std::optional<std::string> version;
        const char* installedFolder;
        const char* target;
        std::optional<std::string> source;
    } cases[] = {
        {"a move", installed, "/games/Emberfall", "/mnt/big/Emberfall", "/games/Emberfall"},
        {"the same folder", installed, "/games/Emberfall", "/games/Emberfall", std::nullopt},
        {"the same folder in other letter case", installed, "/games/Emberfall", "/games/emberfall", std::nullopt},
        {"the same folder with a trailing separator", installed, "/games/Emberfall", "/games/Emberfall/", std::nullopt},
        {"not installed: only a chosen location", std::nullopt, "/games/Emberfall", "/mnt/big/Emberfall", std::nullopt},
        {"no installed folder", installed, "", "/mnt/big/Emberfall", std::nullopt},
        // Nested either way: the job would write into the folder it copies from, and the
        // old copy offered for removal would hold the new folder or lie inside it.
        {"into a folder inside the old one", installed, "/games/Emberfall", "/games/Emberfall/new", std::nullopt},
        {"into the folder around the old one", installed, "/games/Emberfall/Emberfall", "/games/Emberfall",
         std::nullopt},
        {"a sibling whose name starts alike", installed, "/games/Emberfall", "/games/Emberfall2", "/games/Emberfall"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copySourceFolder(c.version, c.installedFolder, c.target), c.source) << c.name;
}

// One folder named two ways (through a link, or with "." and ".." in it) is one folder:
// nothing to copy, and nothing to offer for removal.
TEST(JobRules, AFolderNamedAnotherWayIsTheSameFolder)
{
    const test::TempDir dir;
    const std::filesystem::path real = dir.path() / "games" / "Emberfall";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(dir.path() / "games", dir.path() / "link");
    const std::optional<std::string> installed = "1.0.0";
    EXPECT_EQ(copySourceFolder(installed, real.string(), (dir.path() / "link" / "Emberfall").string()), std::nullopt);
    EXPECT_EQ(copySourceFolder(installed, real.string(), (dir.path() / "games" / "." / "Emberfall").string()),
              std::nullopt);
    EXPECT_EQ(copySourceFolder(installed, real.string(), (dir.path() / "other" / ".." / "games" / "Emberfall").string()),
              std::nullopt);
    EXPECT_TRUE(foldersOverlap((dir.path() / "link").string(), real.string()));
}

TEST(JobRules, RetryWaitsGrowAndStayAtFiveMinutes)
{
    // Pairs of failures so far and the wait in seconds. The 40 shows that a long row of failures
    // stays on the last step instead of running past it.
    const std::vector<std::pair<int, int>> cases = {{0, 10}, {1, 30}, {2, 60}, {3, 120}, {4, 300}, {5, 300}, {40, 300}};
    for (const auto& [failures, seconds] : cases)
        EXPECT_EQ(retryDelay(failures), std::chrono::seconds(seconds)) << failures;
}

TEST(JobRules, RetryReportsGoOutAfterTheFirstAndEveryThirdFailure)
{
    // 0 is a multiple of three as well, but without a failure there is nothing to report.
    std::vector<int> reported;
    for (int failures = 0; failures <= 10; ++failures)
        if (reportsRetry(failures))
            reported.push_back(failures);
    EXPECT_EQ(reported, (std::vector<int>{1, 3, 6, 9}));
}

TEST(JobRules, OnlyMoreThanOneMebibyteCountsAsProgress)
{
    EXPECT_FALSE(passMadeProgress(0));
    // The limit itself counts: 1048576 bytes are progress, one byte less is not.
    EXPECT_FALSE(passMadeProgress(1048575));
    EXPECT_TRUE(passMadeProgress(1048576));
}

TEST(JobRules, TheWaitIsLongestFromTheFifthFailureInARowOn)
{
    // failures counts the pass that scheduled the wait, which is retryDelay(failures - 1).
    std::vector<int> longest;
    for (int failures = 1; failures <= 7; ++failures) {
        EXPECT_EQ(retryWaitIsLongest(failures), retryDelay(failures - 1) == 300s) << failures;
        if (retryWaitIsLongest(failures))
            longest.push_back(failures);
    }
    EXPECT_EQ(longest, (std::vector<int>{5, 6, 7}));
}

TEST(JobRules, AFileStopsTheJobOnItsThirdFailedCheckInARow)
{
    EXPECT_FALSE(fileKeepsFailingItsCheck(1));
    EXPECT_FALSE(fileKeepsFailingItsCheck(2));
    EXPECT_TRUE(fileKeepsFailingItsCheck(3));
}

TEST(JobRules, APlayRequestIsWantedForLessThanHalfAnHour)
{
    // Any fixed moment will do, as only the time since then matters. The limit is excluded:
    // 1799.999 seconds pass, 1800 do not.
    const WallTime asked{std::chrono::hours(1000)};
    EXPECT_TRUE(playRequestStillWanted(asked, asked + 1799s + 999ms));
    EXPECT_FALSE(playRequestStillWanted(asked, asked + 1800s));
    EXPECT_FALSE(playRequestStillWanted(asked, asked + 31min));
}

TEST(JobRules, PercentStaysWithinItsRange)
{
    // An unknown total of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(percentOf(5, 0), 0.0);
    EXPECT_EQ(percentOf(50, 200), 25.0);
    EXPECT_EQ(percentOf(300, 200), 100.0);
    EXPECT_EQ(percentOf(-5, 200), 0.0);
}

TEST(JobRules, TheResumeRecordIsSavedAtMostOncePerFiveWholeSecondsUnlessForced)
{
    ResumeSaveThrottle throttle;
    const MonoTime start{std::chrono::hours(5)};
    // Nothing was saved before, so the first call passes without waiting.
    EXPECT_TRUE(throttle.allow(start, false));
    EXPECT_FALSE(throttle.allow(start + 4999ms, false));
    EXPECT_TRUE(throttle.allow(start + 4999ms, true)); // forced, and the gap starts again
    // Counted from the forced save at 4999 ms, this is 4999 ms later and too early. The refusal
    // does not start the gap again, so one millisecond later a save is allowed.
    EXPECT_FALSE(throttle.allow(start + 9998ms, false));
    EXPECT_TRUE(throttle.allow(start + 9999ms, false));
}

TEST(JobRules, FileAddressesNameTheBuildFolderAndEncodeThePath)
{
    struct Case {
        ManifestFile file;
        std::string address;
    };
    // A file with src is fetched from that build's folder instead of the current one. Backslashes
    // become slashes, and slashes stay as they are because they part the folders. "#" and "?"
    // would end the path and "%" would begin an escape, so they are encoded. Other text is encoded
    // byte by byte: the two UTF-8 bytes of é give %C3%A9.
    const std::vector<Case> cases = {
        {{.path = "data/pack.bin"}, "https://dl.example/downloads/emberfall/2.3.2/files/data/pack.bin"},
        {{.path = "data/pack.bin", .src = "2.3.1"}, "https://dl.example/downloads/emberfall/2.3.1/files/data/pack.bin"},
        {{.path = "Data\\Maps\\harbor night.map"},
         "https://dl.example/downloads/emberfall/2.3.2/files/Data/Maps/harbor%20night.map"},
        {{.path = "a#b?c%d.txt"}, "https://dl.example/downloads/emberfall/2.3.2/files/a%23b%3Fc%25d.txt"},
        {{.path = "caf\xc3\xa9.txt"}, "https://dl.example/downloads/emberfall/2.3.2/files/caf%C3%A9.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileAddress("https://dl.example/downloads", "emberfall", "2.3.2", c.file), c.address) << c.file.path;
}

} // namespace
} // namespace cvn
