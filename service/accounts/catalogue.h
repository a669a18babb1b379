#pragma once
// The public game catalogue ("/v1/catalogue") and the online player counts
// ("/v1/stats").
//
// Each game is stored as its fixed columns (id, title, genre, availability, version,
// size, access, build id) plus a JSON object of the other members the launcher reads
// (players, accent, blurb, news, leaderboard, notice, images, tags, specs, patch
// notes, ...), which is passed through as it is; missions have their own table
// because claims refer to them by number. A game serialises as
//   {"id", "title", "genre", "availability", "version", "sizeGb", "access",
//    ...details..., "missions": [{"id", "title", "goal", "reward"}], "buildId"?}
// in catalogue order; "buildId" appears once a build is published.
//
// Online counts move with the time around each game's base figure: a slow swell and a
// faster ripple, different for every game. A game in maintenance has 0 players
// online; one that is coming soon has none (null).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "service/common/clock.h"
#include "service/storage/database.h"

namespace cvn::service {

struct MissionDefinition {
    std::int64_t id = 0;
    std::string title;
    std::int64_t goal = 1;
    std::string reward;
};

struct GameDefinition {
    std::string id;
    std::string title;
    std::string genre;
    std::string availability = "live";
    std::string version;
    double sizeGb = 0;
    std::string access = "open";
    std::int64_t onlineBase = 0;
    Json details = Json::object();
    std::vector<MissionDefinition> missions;
};

// "live", "maintenance" or "coming-soon".
bool isKnownAvailability(std::string_view availability);

class Catalogue {
public:
    Catalogue(Database& db, const Clock& clock) : m_db(db), m_clock(clock) {}

    // Adds a game at the end of the catalogue; throws DatabaseError when the id or a
    // mission number is taken.
    void addGame(const GameDefinition& game);
    // False when there is no such game or the availability is not a known one.
    bool setAvailability(std::string_view gameId, std::string_view availability);

    Json catalogue();
    Json stats();

    // Players online in a game at a moment, from its base figure (pure).
    static std::int64_t onlineCount(std::string_view gameId, std::int64_t base, std::int64_t unixSeconds);

private:
    Database& m_db;
    const Clock& m_clock;
};

} // namespace cvn::service
