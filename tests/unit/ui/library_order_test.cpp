/*
 * Checks how the library sorts its games. A "last played" text is first turned into a number of
 * minutes. The order then goes by status group, next by those minutes and last by player count,
 * and comes back as positions into the list that was passed in.
 */
#include "ui/rules/library_order.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

GameRecord game(const std::string& id, GameStatus status, std::optional<std::string> lastPlayed = std::nullopt,
                std::optional<std::int64_t> players = std::nullopt)
{
    GameRecord g;
    g.id = id;
    g.status = status;
    g.lastPlayed = std::move(lastPlayed);
    g.players = players;
    return g;
}

// Turns the positions from libraryOrder() into ids, so a failure prints readable names.
std::vector<std::string> orderedIds(const std::vector<GameRecord>& games)
{
    std::vector<std::string> ids;
    for (std::size_t i : libraryOrder(games))
        ids.push_back(games[i].id);
    return ids;
}

TEST(LibraryOrder, LastPlayedTextsBecomeMinutes)
{
    // Smaller means more recent: 3 hours is 3 × 60 = 180. Text that cannot be read, and ages too
    // large to hold, land one below the value for no text, so a game played at an unknown time
    // still sorts ahead of one never played.
    const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
        {"Just now", 0},
        {"5 minutes ago", 5},
        {"a minute ago", 1},
        {"3 hours ago", 180},
        {"an hour ago", 60},
        {"Yesterday", 1440},
        {"2 days ago", 2880},
        {"Mar 5, 2026", 2147483646},
        {"99999999999 days ago", 2147483646},
        {"", 2147483646},
        {std::nullopt, 2147483647},
    };
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(lastPlayedMinutes(text), minutes) << text.value_or("(none)");
}

TEST(LibraryOrder, GroupsComeFirstThenRecencyThenPlayers)
{
    // "soon" has the best recency and the most players, yet comes last because its group decides
    // first. "fresh" follows "never" for the same reason.
    const std::vector<GameRecord> games = {
        game("soon", GameStatus::comingSoon, "Just now", 9000),
        game("fresh", GameStatus::notInstalled, std::nullopt, 10),
        game("dated", GameStatus::installed, "Mar 5, 2026"),
        game("twoDays", GameStatus::update, "2 days ago"),
        game("never", GameStatus::installed),
        game("yesterday", GameStatus::maintenance, "Yesterday"),
        game("hours", GameStatus::banned, "3 hours ago"),
    };
    EXPECT_EQ(orderedIds(games),
              (std::vector<std::string>{"hours", "yesterday", "twoDays", "dated", "never", "fresh", "soon"}));
}

TEST(LibraryOrder, SameGroupWithoutLastPlayedGoesByPlayersWithUnknownLast)
{
    // "small" and "tie" both have 50 players and keep their order from the input.
    const std::vector<GameRecord> games = {
        game("unknown", GameStatus::notInstalled),
        game("small", GameStatus::notInstalled, std::nullopt, 50),
        game("big", GameStatus::notInstalled, std::nullopt, 5000),
        game("tie", GameStatus::notInstalled, std::nullopt, 50),
    };
    EXPECT_EQ(orderedIds(games), (std::vector<std::string>{"big", "small", "tie", "unknown"}));
}

} // namespace
} // namespace cvn
