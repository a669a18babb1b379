/*
 * Keeps the list of games with their missions and produces the public catalogue and the online
 * figures. Games are written together with their missions in one transaction and numbered in the
 * order they were added, which is the order the catalogue lists them in. Availability decides how
 * the statistics treat a game. The online figure is calculated from a stored base, the game's id
 * and the clock, with no state kept between calls.
 */
#include "service/accounts/catalogue.h"

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace cvn::service {
namespace {

// FNV-1a: a phase per game that stays the same from build to build.
double phaseOf(std::string_view id)
{
    std::uint32_t hash = 2166136261u;
    // The cast to an unsigned byte keeps the hash equal on platforms with signed and unsigned
    // char; the multiplication wraps at 32 bits by design of the hash.
    for (const char c : id)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    // Gives 0.000 to 6.282 in steps of a thousandth, just under a full turn of 2 pi.
    return double(hash % 6283) / 1000.0;
}

} // namespace

bool isKnownAvailability(std::string_view availability)
{
    return availability == "live" || availability == "maintenance" || availability == "coming-soon";
}

void Catalogue::addGame(const GameDefinition& game)
{
    Database::Transaction transaction(m_db);
    // An empty table yields 0, so the first game gets position 1. Reading the maximum inside the
    // transaction ties it to the insert that uses it.
    auto last = m_db.query("SELECT COALESCE(MAX(position), 0) FROM games");
    last.step();
    const std::int64_t position = last.integer(0) + 1;
    m_db.run("INSERT INTO games (id, position, title, genre, availability, version, size_gb, access, online_base, details) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
             game.id, position, game.title, game.genre, game.availability, game.version, game.sizeGb, game.access,
             game.onlineBase, dumpCompact(game.details));
    // Mission positions start again at 1 for each game and follow the order of the definition.
    std::int64_t missionPosition = 0;
    for (const MissionDefinition& mission : game.missions)
        m_db.run("INSERT INTO missions (id, game_id, position, title, goal, reward) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 mission.id, game.id, ++missionPosition, mission.title, mission.goal, mission.reward);
    transaction.commit();
}

bool Catalogue::setAvailability(std::string_view gameId, std::string_view availability)
{
    // The comparison is exact, so "Live" is refused. False can thus mean an unknown word or,
    // further down, an unknown game.
    if (!isKnownAvailability(availability))
        return false;
    auto guard = m_db.lock();
    return m_db.run("UPDATE games SET availability = ?2 WHERE id = ?1", gameId, availability) > 0;
}

Json Catalogue::catalogue()
{
    auto guard = m_db.readLock();
    // Every game's missions in one statement, not one per game: on PostgreSQL each
    // statement is a trip to the server.
    std::unordered_map<std::string, Json> missionsOf;
    auto missionRows = m_db.query("SELECT game_id, id, title, goal, reward FROM missions ORDER BY game_id, position");
    while (missionRows.step()) {
        // The first mission of a game creates its empty array and later rows find the same one, so
        // the order by position is kept.
        Json& missions = missionsOf.try_emplace(missionRows.text(0), Json::array()).first->second;
        missions.push_back(Json{{"id", missionRows.integer(1)},
                                {"title", missionRows.text(2)},
                                {"goal", missionRows.integer(3)},
                                {"reward", missionRows.text(4)}});
    }
    Json games = Json::array();
    auto rows = m_db.query("SELECT id, title, genre, availability, version, size_gb, access, build_id, details "
                           "FROM games ORDER BY position");
    while (rows.step()) {
        const std::string id = rows.text(0);
        Json game = Json::object();
        game["id"] = id;
        game["title"] = rows.text(1);
        game["genre"] = rows.text(2);
        game["availability"] = rows.text(3);
        game["version"] = rows.text(4);
        game["sizeGb"] = rows.real(5);
        game["access"] = rows.text(6);
        // The details were written by addGame from a JSON object.
        if (const auto details = parseJson(rows.text(8)); details && details->is_object())
            for (const auto& [key, value] : details->items())
                game[key] = value;
        // Missions and buildId are set after the details and win over keys of the same name there,
        // whereas earlier keys such as title can be replaced by the details. The list is moved out
        // because the map is not needed afterwards; a game without missions gets no such key.
        if (const auto missions = missionsOf.find(id); missions != missionsOf.end())
            game["missions"] = std::move(missions->second);
        if (const auto buildId = rows.optionalText(7))
            game["buildId"] = *buildId;
        games.push_back(std::move(game));
    }
    return games;
}

Json Catalogue::stats()
{
    // Read once, so the figures of all games belong to the same second.
    const std::int64_t now = unixSeconds(m_clock.now());
    auto guard = m_db.readLock();
    Json games = Json::object();
    auto rows = m_db.query("SELECT id, availability, online_base FROM games ORDER BY position");
    while (rows.step()) {
        const std::string id = rows.text(0);
        const std::string availability = rows.text(1);
        // Coming-soon games answer null, meaning no figure, while maintenance answers a real 0;
        // any other availability gets the calculated count.
        Json online = availability == "coming-soon" ? Json(nullptr)
            : availability == "maintenance"         ? Json(0)
                                                    : Json(onlineCount(id, rows.integer(2), now));
        games[id] = Json{{"online", std::move(online)}};
    }
    return Json{{"games", std::move(games)}};
}

// Two waves move the base by at most 8 and 1.5 percent, with periods of 1800 and 47 seconds, so a
// base of 1000 stays within 905 to 1095. At t = 0 with phase 1.571 the swell is +0.08 and the
// ripple -0.015, which gives 1065. Rounding hides the waves for small bases: 5 always stays 5. A
// negative base ends at 0.
std::int64_t Catalogue::onlineCount(std::string_view gameId, std::int64_t base, std::int64_t unixSeconds)
{
    const double phase = phaseOf(gameId);
    const double t = double(unixSeconds);
    const double swell = 0.08 * std::sin(2 * std::numbers::pi * t / 1800.0 + phase);
    const double ripple = 0.015 * std::sin(2 * std::numbers::pi * t / 47.0 + 3 * phase);
    return std::max<std::int64_t>(0, std::llround(double(base) * (1.0 + swell + ripple)));
}

} // namespace cvn::service
