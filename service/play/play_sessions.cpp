#include "service/play/play_sessions.h"

#include "core/json.h"
#include "service/accounts/account_feeds.h"
#include "service/accounts/game_access.h"
#include "service/accounts/signed_request.h"
#include "service/common/base64.h"
#include "service/common/crypto.h"
#include "service/play/play_requests.h"

namespace cvn::service {
namespace {

// Tokens that were never redeemed and sessions that ended are kept a while for
// inspection, then dropped when the next token of their game is issued.
constexpr std::int64_t kKeepUnusedSeconds = 86400;
constexpr std::int64_t kKeepEndedSeconds = 7 * 86400;
// Old rows are swept by one grant in this many.
constexpr std::uint64_t kSweepEvery = 64;

ApiAnswer malformed() { return errorAnswer(400, "malformed body"); }
ApiAnswer unknownGame() { return errorAnswer(404, "unknown game"); }

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

} // namespace

PlaySessions::PlaySessions(Database& db, const Clock& clock, LauncherOffers& offers, PlayRules rules)
    : m_db(db), m_clock(clock), m_offers(offers), m_rules(rules), m_secrets(db), m_queue(db, rules.queue)
{
}

std::optional<PlaySessions::GameFacts> PlaySessions::findGame(const std::string& gameId)
{
    auto guard = m_db.readLock();
    auto row = m_db.query("SELECT title, availability, build_id, details, "
                          "(SELECT 1 FROM game_capacity c WHERE c.game_id = games.id) FROM games WHERE id = ?1",
                          gameId);
    if (!row.step())
        return std::nullopt;
    GameFacts game{row.text(0), row.text(1), row.optionalText(2), std::nullopt, !row.isNull(4)};
    if (const auto details = parseJson(row.text(3)))
        game.profile = textField(*details, "sessionProfile").optional();
    return game;
}

std::optional<ApiAnswer> PlaySessions::refusal(const Account& account, const Session& session,
                                               const std::string& gameId, const GameFacts& game,
                                               const std::string& buildId, std::int64_t now)
{
    if (auto refused = refuseGameAccess(m_db, account, gameId, now))
        return refused;
    if (game.availability == "maintenance")
        return errorAnswer(403, "maintenance");
    if (game.availability == "coming-soon")
        return errorAnswer(403, "coming_soon");
    if (const auto since = m_offers.mandatorySince(); since && unixSeconds(session.issued) < *since)
        return errorAnswer(403, "launcher_update");
    if (game.buildId && *game.buildId != buildId)
        return ApiAnswer{409, Json{{"error", "update_required"}, {"buildId", *game.buildId}}};
    return std::nullopt;
}

PlaySessions::GameState PlaySessions::readState(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    // One statement, read after the game's row is held (each statement sees what was
    // committed when it began), so that a decision costs few trips to the database.
    auto row = m_db.query(
        "SELECT (SELECT places FROM game_capacity WHERE game_id = ?1), "
        "COALESCE(SUM(holds), 0), COALESCE(SUM(holds * mine), 0), COALESCE(SUM(mine), 0), "
        "(SELECT COUNT(*) FROM play_queue WHERE game_id = ?1 AND admitted_at IS NOT NULL), "
        "(SELECT COUNT(*) FROM play_queue WHERE game_id = ?1 AND admitted_at IS NULL), "
        "(SELECT CASE WHEN admitted_at IS NULL THEN 0 ELSE 1 END FROM play_queue WHERE game_id = ?1 AND account_id = ?2), "
        "(SELECT COUNT(*) FROM play_queue w WHERE w.game_id = ?1 AND w.admitted_at IS NULL "
        "AND w.id < (SELECT id FROM play_queue e WHERE e.game_id = ?1 AND e.account_id = ?2)) "
        // A live token, or a redeemed session within the longest play, holds a place.
        "FROM (SELECT CASE WHEN (redeemed_at IS NULL AND expires_at > ?3) "
        "OR (redeemed_at IS NOT NULL AND redeemed_at > ?4) THEN 1 ELSE 0 END AS holds, "
        "CASE WHEN account_id = ?2 THEN 1 ELSE 0 END AS mine "
        "FROM play_sessions WHERE game_id = ?1 AND ended_at IS NULL) AS open_sessions",
        gameId, accountId, now, now - m_rules.maxPlaySeconds);
    row.step();
    GameState state;
    state.capacity = row.optionalInteger(0);
    state.held = row.integer(1);
    state.heldByAccount = row.integer(2);
    state.accountRows = row.integer(3);
    state.admitted = row.integer(4);
    state.waiting = row.integer(5);
    if (const auto admitted = row.optionalInteger(6))
        state.entryAdmitted = *admitted != 0;
    state.waitingAhead = row.integer(7);
    return state;
}

PlaySessions::GameState PlaySessions::settle(const std::string& gameId, std::int64_t accountId, std::int64_t now)
{
    m_queue.dropStale(gameId, now);
    GameState state = readState(gameId, accountId, now);
    if (canAdmit(state) && m_queue.admit(gameId, freePlaces(state), state.admitted, now) > 0)
        state = readState(gameId, accountId, now);
    return state;
}

std::optional<std::int64_t> PlaySessions::freePlaces(const GameState& state)
{
    if (!state.capacity)
        return std::nullopt;
    return std::max<std::int64_t>(0, *state.capacity - state.held);
}

bool PlaySessions::canAdmit(const GameState& state)
{
    const auto free = freePlaces(state);
    return state.waiting > 0 && (!free || *free > state.admitted);
}

ApiAnswer PlaySessions::requestSession(const Account& account, const Session& session, const std::string& gameId,
                                       std::string_view body)
{
    const auto request = readSessionRequest(body);
    if (!request)
        return malformed();
    const std::int64_t now = unixSeconds(m_clock.now());
    std::optional<GameFacts> game;
    std::optional<ApiAnswer> refused;
    {
        // The refusals read nothing that the game's lock guards: they are checked before
        // it is taken, so that the requests the game admits one at a time spend less in
        // it; and on one connection (PostgreSQL lends one of a pool).
        auto guard = m_db.readLock();
        game = findGame(gameId);
        if (!game)
            return unknownGame();
        refused = refusal(account, session, gameId, *game, request->buildId, now);
    }
    if (refused) {
        Database::Transaction transaction(m_db);
        lockGame(gameId);
        m_queue.remove(gameId, account.id);
        transaction.commit();
        return std::move(*refused);
    }

    // A game without a limit takes every request: those share its row and decide side
    // by side. A limit set meanwhile takes the row alone, so a request that then finds
    // one (or a queue) decides again holding the row alone, as requests for a limited
    // game do.
    if (!game->limited)
        if (auto answer = decide(account, session, gameId, *game, *request, now, RowLock::shared))
            return std::move(*answer);
    return *decide(account, session, gameId, *game, *request, now, RowLock::alone);
}

std::optional<ApiAnswer> PlaySessions::decide(const Account& account, const Session& session,
                                              const std::string& gameId, const GameFacts& game,
                                              const SessionRequest& request, std::int64_t now, RowLock rowLock)
{
    Database::Transaction transaction(m_db);
    if (rowLock == RowLock::shared) {
        m_db.queryForShare("SELECT 1 FROM games WHERE id = ?1", gameId).step();
        // Moving a queue on changes other accounts' entries, which requests side by side
        // could then wait on in a circle: only a game without a limit and without a
        // queue (its queue empties at the first decision after its limit is lifted) is
        // decided sharing its row.
        if (m_db.query("SELECT 1 FROM game_capacity WHERE game_id = ?1 "
                       "UNION ALL SELECT 1 FROM play_queue WHERE game_id = ?1",
                       gameId)
                .step())
            return std::nullopt;
        // Requests of one account side by side would each find the same earlier tokens
        // and each add its own: the account's row puts them one after the other, so the
        // later grant replaces the earlier one, as under the game's row alone.
        m_db.queryForUpdate("SELECT 1 FROM accounts WHERE id = ?1", account.id).step();
    } else {
        lockGame(gameId);
        // Asking again counts as a poll, so the account's own entry is not dropped for it.
        m_queue.notePoll(gameId, account.id, now);
    }
    const GameState state = rowLock == RowLock::shared ? readState(gameId, account.id, now)
                                                       : settle(gameId, account.id, now);
    bool placeFree = !state.capacity || state.entryAdmitted.value_or(false);
    if (!placeFree && !state.entryAdmitted && state.waiting == 0)
        placeFree = state.held - state.heldByAccount + state.admitted < *state.capacity;
    if (placeFree) {
        if (state.entryAdmitted)
            m_queue.remove(gameId, account.id);
        ApiAnswer granted = grant(account, session, gameId, game, state.accountRows > 0, now);
        transaction.commit();
        if (++m_grantsSinceSweep % kSweepEvery == 0)
            sweepOldSessions(gameId, now);
        return granted;
    }
    if (!request.queue) {
        transaction.commit();
        return errorAnswer(403, "full");
    }
    m_queue.join(gameId, account.id, now);
    const QueueView view = *m_queue.view(gameId, account.id, state.capacity);
    transaction.commit();
    return ApiAnswer{200, Json{{"token", nullptr},
                               {"profile", nullptr},
                               {"queue", Json{{"position", view.position},
                                              {"total", view.total},
                                              {"waitMin", view.waitMinutes}}}}};
}

void PlaySessions::sweepOldSessions(const std::string& gameId, std::int64_t now)
{
    // Rows that hold no place: no decision reads them, so no lock of the game is needed.
    m_db.run("DELETE FROM play_sessions WHERE game_id = ?3 AND ((redeemed_at IS NULL AND expires_at <= ?1) "
             "OR ended_at <= ?2)",
             now - kKeepUnusedSeconds, now - kKeepEndedSeconds, gameId);
}

ApiAnswer PlaySessions::grant(const Account& account, const Session& session, const std::string& gameId,
                              const GameFacts& game, bool replacesEarlier, std::int64_t now)
{
    const std::string token = encodeBase64Url(randomBytes(32));
    if (replacesEarlier) {
        m_db.run("DELETE FROM play_sessions WHERE account_id = ?1 AND game_id = ?2 AND redeemed_at IS NULL", account.id,
                 gameId);
        m_db.run("UPDATE play_sessions SET ended_at = ?3 WHERE account_id = ?1 AND game_id = ?2 "
                 "AND redeemed_at IS NOT NULL AND ended_at IS NULL",
                 account.id, gameId, now);
    }
    m_db.run("INSERT INTO play_sessions (token_hash, account_id, game_id, device_hash, build_id, profile, issued_at, "
             "expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
             sha256Hex(token), account.id, gameId, sha256Hex(session.deviceFingerprint), sqlText(game.buildId),
             sqlText(game.profile), now, now + m_rules.tokenSeconds);
    return ApiAnswer{200, Json{{"token", token}, {"profile", textOrNull(game.profile)}}};
}

ApiAnswer PlaySessions::pollQueue(const Account& account, const std::string& gameId, std::string_view body)
{
    if (!isEmptyRequestBody(body))
        return malformed();
    if (!findGame(gameId))
        return unknownGame();
    const std::int64_t now = unixSeconds(m_clock.now());
    // The poll counts before the queue moves on, so a launcher that polls in time is
    // never dropped. It changes only the account's own entry: it needs no lock of the
    // game, and neither does a look at the queue that finds nothing to move on.
    if (!m_queue.notePoll(gameId, account.id, now))
        return ApiAnswer{200, Json{{"state", "gone"}}};
    GameState state;
    bool movesOn = false;
    {
        auto guard = m_db.readLock();
        state = readState(gameId, account.id, now);
        movesOn = canAdmit(state) || m_queue.hasStale(gameId, now);
    }
    if (movesOn) {
        Database::Transaction transaction(m_db);
        lockGame(gameId);
        state = settle(gameId, account.id, now);
        transaction.commit();
    }
    const auto view = state.entryAdmitted ? std::optional(m_queue.viewOf(*state.entryAdmitted, state.waitingAhead,
                                                                         state.admitted + state.waiting, state.capacity))
                                          : std::nullopt;
    if (!view)
        return ApiAnswer{200, Json{{"state", "gone"}}};
    if (view->admitted)
        return ApiAnswer{200, Json{{"state", "admitted"}, {"position", nullptr}, {"total", view->total}, {"waitMin", nullptr}}};
    return ApiAnswer{200, Json{{"state", "waiting"},
                               {"position", view->position},
                               {"total", view->total},
                               {"waitMin", view->waitMinutes}}};
}

ApiAnswer PlaySessions::leaveQueue(const Account& account, const std::string& gameId, std::string_view body)
{
    if (!isEmptyRequestBody(body))
        return malformed();
    if (!findGame(gameId))
        return unknownGame();
    Database::Transaction transaction(m_db);
    lockGame(gameId);
    m_queue.remove(gameId, account.id);
    transaction.commit();
    return okAnswer();
}

ApiAnswer PlaySessions::played(const Account& account, const std::string& gameId, std::string_view body)
{
    if (!isEmptyRequestBody(body))
        return malformed();
    if (!findGame(gameId))
        return unknownGame();
    AccountFeeds(m_db, m_clock).notePlayed(account.id, gameId, unixSeconds(m_clock.now()));
    return okAnswer();
}

void PlaySessions::lockGame(const std::string& gameId)
{
    m_db.queryForUpdate("SELECT 1 FROM games WHERE id = ?1", gameId).step();
}

bool PlaySessions::serverAuthorised(std::optional<std::string_view> authorization, const std::string& gameId)
{
    const auto secret = authorization ? bearerToken(*authorization) : std::nullopt;
    return secret && m_secrets.matches(gameId, *secret);
}

ApiAnswer PlaySessions::redeem(std::optional<std::string_view> authorization, std::string_view body)
{
    const auto request = readRedeemRequest(body);
    if (!request)
        return malformed();
    if (!serverAuthorised(authorization, request->game))
        return errorAnswer(401, "invalid server secret");
    const std::int64_t now = unixSeconds(m_clock.now());

    Database::Transaction transaction(m_db);
    auto row = m_db.query("SELECT s.id, s.account_id, a.display_name, g.title, s.profile, s.build_id, s.device_hash, "
                          "s.expires_at, s.redeemed_at FROM play_sessions s JOIN accounts a ON a.id = s.account_id "
                          "JOIN games g ON g.id = s.game_id WHERE s.token_hash = ?1 AND s.game_id = ?2",
                          sha256Hex(request->token), request->game);
    if (!row.step())
        return errorAnswer(404, "unknown token");
    if (!row.isNull(8))
        return errorAnswer(409, "token already redeemed");
    if (row.integer(7) <= now)
        return errorAnswer(410, "token expired");
    const std::int64_t sessionId = row.integer(0);
    Json answer{{"session", sessionId},
                {"game", Json{{"id", request->game}, {"title", row.text(3)}}},
                {"account", Json{{"id", row.integer(1)}, {"displayName", row.text(2)}}},
                {"profile", textOrNull(row.optionalText(4))},
                {"buildId", textOrNull(row.optionalText(5))},
                {"device", row.text(6)}};
    // Only the first of two redeems at once finds the token unredeemed here.
    if (m_db.run("UPDATE play_sessions SET redeemed_at = ?2 WHERE id = ?1 AND redeemed_at IS NULL", sessionId, now) == 0)
        return errorAnswer(409, "token already redeemed");
    transaction.commit();
    return ApiAnswer{200, std::move(answer)};
}

ApiAnswer PlaySessions::end(std::optional<std::string_view> authorization, std::string_view body)
{
    const auto request = readEndRequest(body);
    if (!request)
        return malformed();
    if (!serverAuthorised(authorization, request->game))
        return errorAnswer(401, "invalid server secret");
    const std::int64_t now = unixSeconds(m_clock.now());
    auto guard = m_db.lock();
    const int ended = m_db.run("UPDATE play_sessions SET ended_at = ?3 WHERE id = ?1 AND game_id = ?2 "
                               "AND redeemed_at IS NOT NULL AND ended_at IS NULL AND redeemed_at > ?4",
                               request->session, request->game, now, now - m_rules.maxPlaySeconds);
    return ended > 0 ? okAnswer() : errorAnswer(404, "unknown session");
}

} // namespace cvn::service
