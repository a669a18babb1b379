#pragma once
// One catalogue entry and its nested parts, as the launcher keeps them after reading
// the service's catalogue. Records are replaced whole when a newer catalogue arrives;
// only `status` and `lastPlayed` change in place.

#include "catalogue/game_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvn {

struct GameNewsItem {
    std::string kind;
    std::string title;
    std::string date; // as the service sent it
};

struct GameMission {
    std::optional<std::int64_t> id;
    std::string title;
    std::int64_t progress = 0;
    std::int64_t goal = 0;
    std::string reward;
};

struct LeaderboardEntry {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
};

struct Leaderboard {
    std::string season;
    std::string metric;
    std::optional<LeaderboardEntry> you;
    std::vector<LeaderboardEntry> top; // in the service's order
};

// 0xAARRGGBB.
using ArgbColour = std::uint32_t;

inline constexpr const char* kDefaultAccent = "#4B3F8C";
inline constexpr const char* kAvailabilityLive = "live";
inline constexpr const char* kAvailabilityMaintenance = "maintenance";
inline constexpr const char* kAvailabilityComingSoon = "coming-soon";
inline constexpr const char* kAccessInvite = "invite";

struct GameRecord {
    std::string id;
    std::string title;
    std::string genre;
    std::string availability = kAvailabilityLive; // "live", "maintenance", "coming-soon" or whatever the service sent
    GameStatus status = GameStatus::notInstalled;
    std::string version;                          // dotted whole numbers, the version on offer
    double sizeGb = 0;
    std::optional<std::int64_t> players;
    std::string access = "open";                  // "invite" marks a closed test
    ArgbColour accent = 0xFF4B3F8C;
    std::string blurb;
    std::string sessionDelivery = "arg";          // how the play-session token reaches the game
    std::string sessionEnvName = "SESSION_TOKEN"; // variable name when delivery is "env"
    std::optional<std::string> buildId;           // build the service currently serves
    std::optional<std::string> redirectUrl;       // open in the browser instead of the game page
    std::vector<GameNewsItem> news;
    std::vector<GameMission> missions;
    std::optional<std::string> notice;
    std::optional<std::string> lastPlayed;
    std::optional<std::string> art;               // names of packaged images
    std::optional<std::string> thumb;
    std::optional<std::string> icon;
    std::optional<std::string> logo;
    std::optional<std::string> wordmark;
    std::optional<Leaderboard> leaderboard;
};

} // namespace cvn
