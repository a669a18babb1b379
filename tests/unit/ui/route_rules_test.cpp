/*
 * Checks how a location text leads to a screen. Signing in is settled first by resolveLocation(),
 * which may replace the location, and matchRoute() then names the screen and any game id.
 */
#include "ui/rules/route_rules.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(RouteRules, RedirectKeepsSignedOutPlayersOnSignInAndSignedInPlayersOffIt)
{
    struct Case { const char* location; bool signedIn; const char* expected; };
    // A signed-in player keeps an unknown location, which matchRoute() can then answer with
    // notFound. Signed out, even an unknown one leads to sign-in.
    const Case cases[] = {
        {"/library", false, "/sign-in"},
        {"/game/emberfall", false, "/sign-in"},
        {"/nowhere", false, "/sign-in"},
        {"/sign-in", false, "/sign-in"},
        {"/sign-in", true, "/library"},
        {"/library", true, "/library"},
        {"/game/emberfall", true, "/game/emberfall"},
        {"/settings", true, "/settings"},
        {"/nowhere", true, "/nowhere"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLocation(c.location, c.signedIn), c.expected) << c.location << " signedIn=" << c.signedIn;
}

TEST(RouteRules, LocationsMatchTheirScreens)
{
    EXPECT_EQ(matchRoute("/sign-in").screen, RouteScreen::signIn);
    EXPECT_FALSE(matchRoute("/sign-in").insideShell);
    EXPECT_EQ(matchRoute("/library").screen, RouteScreen::library);
    EXPECT_TRUE(matchRoute("/library").insideShell);
    EXPECT_EQ(matchRoute("/settings").screen, RouteScreen::settings);
    const RouteMatch game = matchRoute("/game/iron-circuit");
    EXPECT_EQ(game.screen, RouteScreen::game);
    EXPECT_EQ(game.gameId, "iron-circuit");
    // Matching is exact and minds letter case. A game needs one id that is not empty, so both
    // "/game/" and "/game/a/b" fail.
    for (const char* unknown : {"/", "", "/game/", "/game/a/b", "/library/x", "/Library"})
        EXPECT_EQ(matchRoute(unknown).screen, RouteScreen::notFound) << unknown;
}

TEST(RouteRules, GameIdIsTheLastSegmentOfAGameLocation)
{
    EXPECT_EQ(gameIdOfLocation("/game/emberfall"), "emberfall");
    EXPECT_EQ(gameIdOfLocation("/library"), "");
    // "game" has to be the first segment; further along it yields no id.
    EXPECT_EQ(gameIdOfLocation("/settings/game/x"), "");
}

} // namespace
} // namespace cvn
