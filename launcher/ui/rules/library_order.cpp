/*
 * Sorts the library's cards by three keys: group from the status, minutes since last played, then
 * player figure. libraryOrder computes the keys once per game and sorts indexes, leaving the games
 * untouched. lastPlayedMinutes gets its number by searching the text for known English words.
 */
#include "ui/rules/library_order.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace cvn {
namespace {

// One below kNeverPlayed, so a game with an unreadable last-played text still sorts ahead of one
// never played in the same group.
constexpr std::int64_t kUnknownRecency = 2147483646;
constexpr std::int64_t kNeverPlayed = 2147483647;

std::string lowerCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The first run of digits, or 1 when there is none (so "an hour ago" is one hour).
std::int64_t firstNumber(const std::string& text)
{
    const auto begin = std::find_if(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (begin == text.end())
        return 1;
    std::int64_t value = 0;
    for (auto it = begin; it != text.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it) {
        value = value * 10 + (*it - '0');
        // Stopping here keeps a long run of digits from overflowing, and leaves room for the later
        // multiplication by up to 1440.
        if (value > kUnknownRecency)
            return kUnknownRecency;
    }
    return value;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

} // namespace

int libraryGroup(GameStatus status)
{
    switch (status) {
    case GameStatus::comingSoon: return 2;
    case GameStatus::notInstalled: return 1;
    default: return 0;
    }
}

std::int64_t lastPlayedMinutes(const std::optional<std::string>& lastPlayed)
{
    if (!lastPlayed)
        return kNeverPlayed;
    const std::string text = lowerCased(*lastPlayed);
    if (contains(text, "just now"))
        return 0;
    const std::int64_t n = firstNumber(text);
    // A huge count still means "played", so it never sorts after a game never played.
    const auto ago = [n](std::int64_t minutesPerUnit) { return std::min(n * minutesPerUnit, kUnknownRecency); };
    if (contains(text, "minute"))
        return ago(1);
    if (contains(text, "hour"))
        return ago(60);
    // Must come before "day", which "yesterday" contains: "Yesterday 18:00" would otherwise count
    // as 18 days, 25920 minutes.
    if (contains(text, "yesterday"))
        return 1440;
    if (contains(text, "day"))
        return ago(1440);
    return kUnknownRecency;
}

std::vector<std::size_t> libraryOrder(const std::vector<GameRecord>& games)
{
    struct Key {
        int group;
        std::int64_t minutes;
        std::int64_t players;
    };
    std::vector<Key> keys;
    keys.reserve(games.size());
    // A missing player figure becomes -1, so it sorts after a game with 0 players.
    for (const GameRecord& game : games)
        keys.push_back({libraryGroup(game.status), lastPlayedMinutes(game.lastPlayed),
                        game.players.value_or(-1)});

    std::vector<std::size_t> order(games.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The sort must be stable, since games with equal keys keep their catalogue order only through
    // it.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.group != y.group)
            return x.group < y.group;
        if (x.minutes != y.minutes)
            return x.minutes < y.minutes;
        return x.players > y.players;
    });
    return order;
}

} // namespace cvn
