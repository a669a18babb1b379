/*
 * Checks the record of install path and version that is kept for each game id. The part for the
 * reg tool is tested as plain text, query output going in and argument lists coming out, without
 * running a command. The JSON part works on files in a temporary folder, where the user's file is
 * asked before the system's. The last tests await the asynchronous functions, which work on the
 * data folder.
 */
#include "core/files.h"
#include "install/game_registry.h"
#include "platform/linux/json_game_registry.h"
#include "platform/reg_commands.h"
#include "debug_capture.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using platform::GameRegistryEntry;

TEST(RegQueryOutput, ReadsStringValuesOnly)
{
    const std::string output =
        "\r\n"
        "HKEY_CURRENT_USER\\Software\\Corvane Games\\Games\\nh\r\n"
        "    InstallPath    REG_SZ    C:\\CorvaneGames\\Night Harbor  \r\n"
        "    Version    REG_EXPAND_SZ    1.4.2\r\n"
        "    Size    REG_DWORD    0x10\r\n"
        "    Empty    REG_SZ    \r\n"
        "    Two Words    REG_SZ    x    y\n"
        "Unindented    REG_SZ    skipped\r\n"
        "    Short   REG_SZ    three blanks only\r\n"
        "\r\n";
    // Four blanks part name, type and data. Blanks and the carriage return at the end of the data
    // go, while blanks inside it stay, as in "x    y". The REG_DWORD value, the line without
    // indent and the name followed by only three blanks give no entry.
    const std::map<std::string, std::string> expected = {
        {"InstallPath", "C:\\CorvaneGames\\Night Harbor"},
        {"Version", "1.4.2"},
        {"Empty", ""},
        {"Two Words", "x    y"},
    };
    EXPECT_EQ(platform::parseRegQueryValues(output), expected);
}

TEST(RegQueryOutput, TakesTheShortestNameBeforeTheType)
{
    // A name may itself hold four blanks; the first place where the type follows ends it.
    const auto values = platform::parseRegQueryValues("  A    B    REG_SZ    v\n");
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"A    B", "v"}}));
    EXPECT_TRUE(platform::parseRegQueryValues("    REG_SZ    v\n").empty()); // no name
    EXPECT_TRUE(platform::parseRegQueryValues("").empty());
    EXPECT_TRUE(platform::parseRegQueryValues("    Name    REG_SZ").empty()); // no blanks after the type
}

TEST(RegCommands, AddressOnlyTheGamesOwnKey)
{
    EXPECT_EQ(platform::gameRegistryKeyPath("HKCU", "nh"), "HKCU\\Software\\Corvane Games\\Games\\nh");
    // The key path goes into delete commands as well, so an id must not reach another key. An
    // empty id would name the parent of all games, and a backslash would add levels. Such ids,
    // like those with a line break or 256 characters, give no path at all.
    for (const std::string& id : {std::string(""), std::string("..\\..\\Run"), std::string("a\nb"), std::string(256, 'x')})
        EXPECT_FALSE(platform::gameRegistryKeyPath("HKCU", id)) << id;

    const std::string key = "HKCU\\Software\\Corvane Games\\Games\\nh";
    // One reg add call sets one value, hence two commands. /f stops the tool from asking before it
    // overwrites, and /reg:64 stands in all the commands so that reading, writing and deleting use
    // the same registry view.
    const auto writes = platform::regWriteCommands(key, "C:\\G\\NH", "1.0");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (platform::Command{"reg", {"add", key, "/v", "InstallPath", "/t", "REG_SZ", "/d", "C:\\G\\NH", "/f", "/reg:64"}}));
    EXPECT_EQ(writes[1], (platform::Command{"reg", {"add", key, "/v", "Version", "/t", "REG_SZ", "/d", "1.0", "/f", "/reg:64"}}));
    // Without /v the whole key goes, with both values.
    EXPECT_EQ(platform::regDeleteCommand(key), (platform::Command{"reg", {"delete", key, "/f", "/reg:64"}}));
    EXPECT_EQ(platform::regQueryCommand(key), (platform::Command{"reg", {"query", key, "/reg:64"}}));
}

class JsonGameRegistryTest : public ::testing::Test {
protected:
    std::filesystem::path user() const { return m_dir.path() / "user" / "game_registry.json"; }
    std::filesystem::path system() const { return m_dir.path() / "etc" / "games.json"; }
    // Makes a new object for each call, so nothing held in one object can carry over and the tests
    // see what reached the disk.
    platform::JsonGameRegistry registry() const { return platform::JsonGameRegistry(user(), {system()}); }

    test::TempDir m_dir;
};

TEST_F(JsonGameRegistryTest, WritesReadsAndDeletesUserEntries)
{
    EXPECT_FALSE(registry().read("nh").entry);
    // The answer is an error text, and an empty one means success. The user's folder does not
    // exist yet at this first write.
    EXPECT_EQ(registry().write("nh", "/g/Night Harbor", "1.0"), "");
    EXPECT_EQ(registry().write("other", "/g/Other", "2.0"), "");
    EXPECT_EQ(registry().read("nh").entry, (GameRegistryEntry{"/g/Night Harbor", "1.0"}));
    EXPECT_EQ(registry().write("nh", "/g/NH", "1.1"), "");
    EXPECT_EQ(registry().read("nh").entry, (GameRegistryEntry{"/g/NH", "1.1"}));
    registry().remove("nh");
    EXPECT_FALSE(registry().read("nh").entry);
    // Both ids share one file, so changing or removing one must keep the other.
    EXPECT_TRUE(registry().read("other").entry);
}

TEST_F(JsonGameRegistryTest, FallsBackToTheSystemStore)
{
    // "nh" has no Version here, which is read as an absent version and not as an error. "empty"
    // stands in both files, so neither store can supply it.
    ASSERT_TRUE(writeFileInPlace(system(), R"({"nh":{"InstallPath":"/opt/nh"},"empty":{"InstallPath":"","Version":"1"}})"));
    ASSERT_TRUE(writeFileInPlace(user(), R"({"empty":{"InstallPath":"","Version":"1"}})"));
    EXPECT_EQ(registry().read("nh").entry, (GameRegistryEntry{"/opt/nh", std::nullopt}));
    EXPECT_FALSE(registry().read("empty").entry) << "an empty install path is no entry";

    ASSERT_TRUE(writeFileInPlace(user(), "not json"));
    // An unreadable user file does not end the search: the system's entry is still found, and the
    // trouble is reported beside it.
    const auto read = registry().read("nh");
    EXPECT_EQ(read.entry, (GameRegistryEntry{"/opt/nh", std::nullopt}));
    ASSERT_EQ(read.failures.size(), 1u);
}

TEST(GameRegistry, RoundTripsThroughTheWorkerAndTheDataFolder)
{
    EXPECT_FALSE(test::await(readGameRegistryEntry("nh")));
    test::await(writeGameRegistryEntry("nh", "/g/NH", "1.2"));
    EXPECT_EQ(test::await(readGameRegistryEntry("nh")), (GameRegistryEntry{"/g/NH", "1.2"}));
    test::await(deleteGameRegistryEntry("nh"));
    EXPECT_FALSE(test::await(readGameRegistryEntry("nh")));
}

TEST(GameRegistry, ReportsAnUnusableStore)
{
    test::TempDir blocked;
    ASSERT_TRUE(writeFileInPlace(blocked.path() / "file", "x"));
    test::ScopedEnv data("XDG_DATA_HOME", (blocked.path() / "file").string()); // a data folder below a file
    test::DebugCapture debug;
    // The await returns normally although the write fails; the log line is the only sign of it.
    test::await(writeGameRegistryEntry("nh", "/g/NH", "1.2"));
    ASSERT_EQ(debug.lines().size(), 1u);
    EXPECT_TRUE(debug.lines()[0].starts_with("game registry: write failed (")) << debug.lines()[0];
}

} // namespace
} // namespace cvn
