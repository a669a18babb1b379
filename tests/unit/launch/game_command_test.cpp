// The command a game is started with: where the token goes, the profile, the working
// folder, and executables that would lead out of the game folder.
#include "launch/game_command.h"

#include "core/paths.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The default name matches the fallback name, so a test of a game's own variable has to pass a
// different one.
GameRecord gameDelivering(std::string delivery, std::string envName = "SESSION_TOKEN")
{
    GameRecord game;
    game.id = "nh";
    game.sessionDelivery = std::move(delivery);
    game.sessionEnvName = std::move(envName);
    return game;
}

// With "env" the token goes into a variable and the argument list stays empty. An unknown delivery
// such as "pipe" is treated like "arg" and passes --session followed by the token.
TEST(GameCommandTest, PutsTheTokenWhereTheGameTakesIt)
{
    struct Case {
        const char* name;
        GameRecord game;
        std::optional<std::string> profile;
        std::vector<std::string> arguments;
        Variables variables;
    };
    // The profile travels in the variable rprof whichever way the token goes, and an empty profile
    // counts as none. A variable name that is empty or contains "=" can't be used in an
    // environment, where "=" ends the name, so the token goes into SESSION_TOKEN instead.
    const Case cases[] = {
        {"argument", gameDelivering("arg"), std::nullopt, {"--session", "tok"}, {}},
        {"unknown delivery", gameDelivering("pipe"), "", {"--session", "tok"}, {}},
        {"argument with profile", gameDelivering("arg"), "eu", {"--session", "tok"}, {{"rprof", "eu"}}},
        {"variable", gameDelivering("env", "HT_TICKET"), std::nullopt, {}, {{"HT_TICKET", "tok"}}},
        {"variable with profile", gameDelivering("env"), "beta", {}, {{"SESSION_TOKEN", "tok"}, {"rprof", "beta"}}},
        {"name with =", gameDelivering("env", "PATH=x"), std::nullopt, {}, {{"SESSION_TOKEN", "tok"}}},
        {"empty name", gameDelivering("env", ""), std::nullopt, {}, {{"SESSION_TOKEN", "tok"}}},
    };
    for (const Case& c : cases) {
        const auto launch = gameLaunchFor(c.game, "/games/nh", "game.bin", LaunchPair{c.profile, "tok"});
        ASSERT_TRUE(launch) << c.name;
        EXPECT_EQ(launch->arguments, c.arguments) << c.name;
        EXPECT_EQ(launch->extraEnvironment, c.variables) << c.name;
    }
}

TEST(GameCommandTest, StartsTheExecutableInsideTheFolderFromTheFolder)
{
    // Both kinds of slash separate folders, so the mixed path becomes bin/x64/game.bin. The
    // working folder stays the game folder and does not follow the executable into bin/x64.
    const auto launch = gameLaunchFor(gameDelivering("arg"), "/games/nh", "bin/x64\\game.bin", LaunchPair{{}, "t"});
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->program, pathFromUtf8("/games/nh/bin/x64/game.bin"));
    EXPECT_EQ(launch->workingFolder, pathFromUtf8("/games/nh"));
}

TEST(GameCommandTest, RefusesExecutablesOutsideTheGameFolder)
{
    // Covers an empty name, parent folders at the start and further in, absolute paths, and
    // Windows forms with a leading backslash or a drive letter, including "C:evil.exe", which is
    // relative to that drive's current folder. The last two hold a part made of dots and a space
    // and an empty part; they are refused as well.
    for (const char* executable : {"", "../evil", "bin/../../evil", "/usr/bin/evil", "\\evil.exe", "C:evil.exe",
                                   "C:\\Windows\\evil.exe", "bin/. ./evil", "bin//game"})
        EXPECT_FALSE(gameLaunchFor(gameDelivering("arg"), "/games/nh", executable, LaunchPair{{}, "t"})) << executable;
}

} // namespace
} // namespace cvn
