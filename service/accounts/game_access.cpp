#include "service/accounts/game_access.h"

namespace cvn::service {

std::optional<ApiAnswer> refuseGameAccess(Database& db, const Account& account, std::string_view gameId,
                                          std::int64_t now)
{
    auto guard = db.readLock();
    auto game = db.query("SELECT access FROM games WHERE id = ?1", gameId);
    if (!game.step())
        return errorAnswer(404, "unknown game");
    const bool inviteOnly = game.text(0) == "invite";
    auto gameBan = db.query("SELECT 1 FROM game_bans WHERE account_id = ?1 AND game_id = ?2 "
                            "AND (until IS NULL OR until > ?3)",
                            account.id, gameId, now);
    if (account.ban || gameBan.step())
        return errorAnswer(403, "banned");
    if (inviteOnly) {
        auto invited = db.query("SELECT 1 FROM invites WHERE account_id = ?1 AND game_id = ?2", account.id, gameId);
        if (!invited.step())
            return errorAnswer(403, "not_invited");
    }
    return std::nullopt;
}

} // namespace cvn::service
