// Recording problems: which kind a run ends with, and the texts the player reads.
#include "install/download_messages.h"
#include "install/download_problems.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace msg = download_messages;

// Walks one object through a run's problems. A fatal kind resists ordinary records, while a forced
// one replaces it and, being no fatal kind itself, opens the way for ordinary ones again.
TEST(DownloadProblems, AFatalKindStaysUntilAForcedOneReplacesIt)
{
    std::vector<std::string> warnings;
    DownloadProblems problems([&](const std::string& text) { warnings.push_back(text); });
    // Before the first problem there is no kind at all, which differs from having the kind
    // network.
    EXPECT_FALSE(problems.failureKind());

    problems.record(DownloadFailure::network, "a");
    problems.record(DownloadFailure::diskFull, "b");
    EXPECT_TRUE(problems.fatal());
    problems.record(DownloadFailure::network, "c"); // a later network error keeps diskFull
    EXPECT_EQ(problems.failureKind(), DownloadFailure::diskFull);
    // Kind and message go separate ways: the kind stays with "b" while the message is always the
    // newest text.
    EXPECT_EQ(problems.message(), "c");

    problems.recordForced(DownloadFailure::inUse, "d");
    EXPECT_EQ(problems.failureKind(), DownloadFailure::inUse);
    EXPECT_FALSE(problems.fatal());
    // The kind is now inUse, which is not fatal, so an ordinary record replaces it.
    problems.record(DownloadFailure::server, "e");
    EXPECT_EQ(problems.failureKind(), DownloadFailure::server);

    // Forced records and those that left the kind alone are counted and passed on as warnings too.
    EXPECT_EQ(problems.errorCount(), 5);
    EXPECT_EQ(warnings, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(DownloadMessages, ReadExactlyAsThePlayerSeesThem)
{
    // Each pair holds the built text and the exact wording expected. A block label names one block
    // when first and last are equal, as in "block 3", and a range otherwise, as in "blocks 4-7".
    // Disk space is in units of 1,000,000,000 bytes with one decimal, and halves go up:
    // 1,250,000,000 gives 1.3, where rounding ties to even would give 1.2, and one byte less gives
    // 1.2. A shortage of 40,000,000 bytes is 0.04 and still reads 0.0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {msg::integrityFailed("bin/game.exe", 2, 3), "bin/game.exe: integrity check failed (attempt 2/3)"},
        {msg::attemptError("a.pak", "no data for 20 s", 1, 3), "a.pak: no data for 20 s (attempt 1/3)"},
        {msg::serverStatus("a.pak", 404), "a.pak: server returned HTTP 404"},
        {msg::connectionClosed("a.pak", 500, 1000), "a.pak: connection closed at 500 of 1000 bytes"},
        {msg::fileError("a.pak", "cannot rename: Permission denied"), "a.pak: cannot rename: Permission denied"},
        {msg::rangeIgnored("a.pak"), "a.pak: the server ignored Range (HTTP 200) \u2014 downloading it as one stream"},
        {msg::blockStatus("a.pak", msg::blockLabel(3, 3), 500, 3, 3), "a.pak: block 3: server returned HTTP 500 (attempt 3/3)"},
        {msg::blockShort("a.pak", msg::blockLabel(4, 7), 10, 64, 1, 3), "a.pak: blocks 4-7: got 10 of 64 bytes (attempt 1/3)"},
        {msg::blockError("a.pak", "block 0", "reset", 2, 3), "a.pak: block 0: reset (attempt 2/3)"},
        {msg::openInAnotherProgram("bin/game.exe"), "bin/game.exe is open in another program (is the game running?)"},
        {msg::notEnoughDiskSpace(1'250'000'000, "C:"), "Not enough disk space: 1.3 GB more is needed on C:"},
        {msg::notEnoughDiskSpace(1'249'999'999, "C:"), "Not enough disk space: 1.2 GB more is needed on C:"},
        {msg::notEnoughDiskSpace(12'340'000'000, "D:"), "Not enough disk space: 12.3 GB more is needed on D:"},
        {msg::notEnoughDiskSpace(40'000'000, "/home"), "Not enough disk space: 0.0 GB more is needed on /home"},
        {msg::cannotCreateDownloadFolder("C:\\Games\\x", "denied"), "C:\\Games\\x: cannot create the download folder: denied"},
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ(built, expected);
}

} // namespace
} // namespace cvn
