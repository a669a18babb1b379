/*
 * Decides with one query whether an account may use a game, giving either a ready refusal or
 * nothing.
 */
#include "service/accounts/game_access.h"

namespace cvn::service {

std::optional<ApiAnswer> refuseGameAccess(Database& db, const Account& account, std::string_view gameId,
                                          std::int64_t now)
{
    auto guard = db.readLock();
    // One statement: on PostgreSQL each is a trip to the server.
    auto game = db.query("SELECT access, "
                         "(SELECT 1 FROM game_bans b WHERE b.account_id = ?2 AND b.game_id = g.id "
                         "AND (b.until IS NULL OR b.until > ?3)), "
                         "(SELECT 1 FROM invites i WHERE i.account_id = ?2 AND i.game_id = g.id) "
                         "FROM games g WHERE g.id = ?1",
                         gameId, account.id, now);
    if (!game.step())
        return errorAnswer(404, "unknown game");
    // Columns 1 and 2 come from subqueries that give 1 or null, so "not null" means a ban on this
    // game was found. A ban whose until equals now has already ended.
    if (account.ban || !game.isNull(1))
        return errorAnswer(403, "banned");
    if (game.text(0) == "invite" && game.isNull(2))
        return errorAnswer(403, "not_invited");
    return std::nullopt;
}

} // namespace cvn::service
