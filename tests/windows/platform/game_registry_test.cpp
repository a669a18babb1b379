// The games' registry entries through the real "reg" tool: written, read back and
// deleted, with folder names the console code page (what "reg query" prints in) can
// and cannot show.
#include "platform/game_registry.h"

#include "platform/process.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

struct RegistryCase {
    const char* name;
    std::string gameId;
    std::string folder;
};

void PrintTo(const RegistryCase& c, std::ostream* out) { *out << c.name; }

const RegistryCase kCases[] = {
    {"plain", "emberfall", R"(C:\CorvaneGames\emberfall)"},
    {"blanks and quotes", "ember fall", R"(C:\Corvane Games\the "best" game\)"},
    {"letters of the console code page", "emberfall-fr", "C:\\Jeux\\\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich"},
};

class WindowsGameRegistry : public ::testing::TestWithParam<RegistryCase> {
protected:
    void TearDown() override { deleteGameRegistryEntry(GetParam().gameId); }
};

TEST_P(WindowsGameRegistry, WritesReadsAndDeletesTheEntry)
{
    const RegistryCase& c = GetParam();
    ASSERT_EQ(writeGameRegistryEntry(c.gameId, c.folder, "1.2.3"), "");
    const GameRegistryRead read = readGameRegistryEntry(c.gameId);
    EXPECT_TRUE(read.failures.empty()) << read.failures.front();
    ASSERT_TRUE(read.entry);
    EXPECT_EQ(read.entry->installPath, c.folder);
    EXPECT_EQ(read.entry->version, "1.2.3");

    deleteGameRegistryEntry(c.gameId);
    EXPECT_FALSE(readGameRegistryEntry(c.gameId).entry);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsGameRegistry, ::testing::ValuesIn(kCases), test::CaseName());

// "?" is what the console prints for a character of the path its code page lacks: the
// read says so instead of answering a folder that is not the game's.
TEST(WindowsGameRegistryOutsideTheCodePage, IsAFailureOfThatHiveNotAnotherFolder)
{
    const std::string gameId = "emberfall-jp";
    ASSERT_EQ(writeGameRegistryEntry(gameId, "C:\\\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "1.2.3"), "");
    const GameRegistryRead read = readGameRegistryEntry(gameId);
    deleteGameRegistryEntry(gameId);
    EXPECT_FALSE(read.entry);
    ASSERT_EQ(read.failures.size(), 1u);
    EXPECT_EQ(read.failures.front(), "HKCU install path holds characters the console code page cannot show");
}

TEST(WindowsGameRegistryOutsideTheCodePage, LeavesTheSystemWideEntryToBeFound)
{
    const std::string key = "HKLM\\Software\\Corvane Games\\Games\\emberfall-both";
    ASSERT_EQ(runProcess("reg", {"add", key, "/v", "InstallPath", "/t", "REG_SZ", "/d", "D:\\Games\\emberfall", "/f",
                                 "/reg:64"}).exitCode, 0);
    ASSERT_EQ(writeGameRegistryEntry("emberfall-both", "C:\\\xE3\x82\xB2", "2"), "");
    const GameRegistryRead read = readGameRegistryEntry("emberfall-both");
    deleteGameRegistryEntry("emberfall-both");
    (void)runProcess("reg", {"delete", key, "/f", "/reg:64"});
    ASSERT_TRUE(read.entry);
    EXPECT_EQ(read.entry->installPath, "D:\\Games\\emberfall");
    EXPECT_EQ(read.failures.size(), 1u);
}

} // namespace
} // namespace cvn::platform
