#include "service/play/game_capacity.h"

namespace cvn::service {

bool GameCapacity::set(std::string_view gameId, std::optional<std::int64_t> places)
{
    // Holds the game's row alone: requests for a game without a limit share it
    // (play_sessions.h), and a limit set while one of them decides waits until it has.
    Database::Transaction transaction(m_db);
    if (!m_db.queryForUpdate("SELECT 1 FROM games WHERE id = ?1", gameId).step())
        return false;
    if (places)
        m_db.run("INSERT INTO game_capacity (game_id, places) VALUES (?1, ?2) "
                 "ON CONFLICT (game_id) DO UPDATE SET places = excluded.places",
                 gameId, *places);
    else
        m_db.run("DELETE FROM game_capacity WHERE game_id = ?1", gameId);
    transaction.commit();
    return true;
}

} // namespace cvn::service
