/*
 * Checks how a title becomes a folder name and how a game's folder is then chosen. A location held
 * in the InstallStore under the game's id wins; otherwise the root is joined with the name made
 * from the title.
 */
#include "core/paths.h"
#include "install/game_folder.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(DefaultFolderName, CapitalisesAndJoinsTheWords)
{
    struct Case {
        const char* title;
        const char* name;
    };
    // Letters after the first of a word become small, so "ALPHA" gives "Alpha". A dropped
    // character does not start a new word: "a/b\\c" gives "Abc", not "ABC".
    const Case cases[] = {
        {"night harbor tales", "NightHarborTales"},
        {"  ALPHA   beta  ", "AlphaBeta"},
        {"alpha\t\t beta\n gamma", "AlphaBetaGamma"},
        {"x", "X"},
        {"\xC3\xA9lan VITAL", "\xC3\x89lanVital"}, // élan VITAL -> ÉlanVital
        {"3d chess", "3dChess"},
        // Never a path: separators and reserved characters go, "." and ".." cannot result.
        {"../../Windows", "....windows"},
        {"..", "Game"},
        {". . .", "Game"},
        {"a/b\\c", "Abc"},
        {"Star: Wars?", "StarWars"},
        {"trailing.", "Trailing"},
        {"", "Game"},
        {"   ", "Game"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultFolderName(c.title), c.name) << c.title;
}

TEST(GameFolder, IsTheChosenFolderElseTheDefaultBelowTheRoot)
{
    GameRecord game;
    game.id = "nh";
    game.title = "night harbor";
    InstallStore installs;
    EXPECT_EQ(gameFolder(game, installs, "/games"), joinNative("/games", "NightHarbor"));
    // A root that already ends in a separator must not get a second one.
    EXPECT_EQ(gameFolder(game, installs, std::string("/games") + kNativeSeparator),
              joinNative("/games", "NightHarbor"));
    installs.setLocation("nh", "/elsewhere/NH");
    EXPECT_EQ(gameFolder(game, installs, "/games"), "/elsewhere/NH");
}

} // namespace
} // namespace cvn
