#pragma once
// Play sessions: the one-time tokens a game is started with, the places they hold on a
// game's servers, the queue of a full game, and the game servers' side (redeem, end).
//
// Session request (signed, POST /v1/me/games/<id>/session, body {"buildId", "queue"}),
// checked in this order:
//   400 {"error": "malformed body"}
//   404 {"error": "unknown game"}
//   403 {"error": "banned"}            the account, or the account from this game
//   403 {"error": "not_invited"}       an invite-only game without an invitation
//   403 {"error": "maintenance"} / {"error": "coming_soon"}   the game's availability
//   403 {"error": "launcher_update"}   a mandatory launcher update was offered after
//                                      this access session began: the launcher has not
//                                      seen it yet, and a restart brings it
//   409 {"error": "update_required", "buildId": current}   a build is published and
//                                      the request names another one
//   200 {"token": null, "profile": null, "queue": {"position", "total", "waitMin"}}
//                                      the game is full: the account waits in its queue
//   403 {"error": "full"}              full, and the request did not ask to wait
//   200 {"token": text, "profile": text or null}   granted
// A grant makes a token (base64url of 32 random bytes; only its SHA-256 is kept) bound
// to the account, the game, the device and the build, good for tokenSeconds and for
// one redeem. One account holds one place per game: a grant drops the account's
// earlier unredeemed token of the game and ends its earlier session there. The
// profile is the game's "sessionProfile" catalogue member when it has one.
//
// Places: a token holds a place from its grant until it expires unredeemed; a redeemed
// session holds it until its game server ends it, or for maxPlaySeconds at most. With
// a capacity set (game_capacity.h), a request that finds no free place joins the
// game's queue (play_queue.h); places that free go to the queue's head first. Places,
// tokens and the queue are all in the store. Every decision about a game with a
// capacity is one transaction holding the game's row alone, so several instances
// sharing a store never admit more players than the capacity, and an instance that
// dies loses no place. Requests for a game without a capacity (and without a queue)
// share its row and decide side by side, one account's requests one after the other
// (they hold its account row); setting a capacity takes the row alone
// (game_capacity.h), so a request that finds one set since it began, or a queue,
// decides again holding the row alone. The refusals are checked before any lock; a
// queue poll takes the row only when the queue has entries to drop or places to fill.
//
// Queue poll (signed, POST .../queue, no body):
//   {"state": "waiting", "position", "total", "waitMin"}
//   {"state": "admitted", "position": null, "total", "waitMin": null}  a place is held;
//                                      the launcher asks for the session again
//   {"state": "gone"}                  not in the queue (left, dropped after missed
//                                      polls, or the service restarted)
// Leave (signed, POST .../queue/leave): {"ok": true}. Played (signed, POST
// .../played): notes the account's last play of the game; {"ok": true}. Both answer
// 404 "unknown game" and 400 "malformed body" as above.
//
// Game servers authenticate with "Authorization: Bearer <server secret>" of the game
// named in the body (server_secrets.h); a missing or wrong secret, or an unknown game,
// is 401 {"error": "invalid server secret"}.
//   redeem (POST /v1/sessions/redeem, {"game", "token"}): the first time
//     200 {"session": n, "game": {"id", "title"}, "account": {"id", "displayName"},
//          "profile": text or null, "buildId": text or null, "device": SHA-256 hex of
//          the device fingerprint the token was issued to}
//     afterwards 409 {"error": "token already redeemed"}; a token past its time
//     410 {"error": "token expired"}; a token the service does not know for this game
//     (never issued, replaced by a newer grant, or another game's)
//     404 {"error": "unknown token"}
//   end (POST /v1/sessions/end, {"game", "session"}): the player left; the place frees.
//     200 {"ok": true}, or 404 {"error": "unknown session"} for a session that is not
//     running
// Malformed bodies: 400 {"error": "malformed body"}.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/accounts/accounts.h"
#include "service/accounts/launcher_offer.h"
#include "service/accounts/session_table.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"
#include "service/play/play_queue.h"
#include "service/play/play_requests.h"
#include "service/play/server_secrets.h"
#include "service/storage/database.h"

namespace cvn::service {

struct PlayRules {
    std::int64_t tokenSeconds = 180; // covers the launcher's 120 s freshness and the game's start
    std::int64_t maxPlaySeconds = 12 * 3600;
    QueueRules queue;
};

class PlaySessions {
public:
    PlaySessions(Database& db, const Clock& clock, LauncherOffers& offers, PlayRules rules = {});

    ApiAnswer requestSession(const Account& account, const Session& session, const std::string& gameId,
                             std::string_view body);
    ApiAnswer pollQueue(const Account& account, const std::string& gameId, std::string_view body);
    ApiAnswer leaveQueue(const Account& account, const std::string& gameId, std::string_view body);
    ApiAnswer played(const Account& account, const std::string& gameId, std::string_view body);

    // authorization: the Authorization header, none when absent.
    ApiAnswer redeem(std::optional<std::string_view> authorization, std::string_view body);
    ApiAnswer end(std::optional<std::string_view> authorization, std::string_view body);

private:
    struct GameFacts {
        std::string title;
        std::string availability;
        std::optional<std::string> buildId;
        std::optional<std::string> profile;
        bool limited = false; // a capacity is set
    };
    enum class RowLock { shared, alone };

    std::optional<GameFacts> findGame(const std::string& gameId);
    // The refusals of a session request, before the game's lock is taken.
    std::optional<ApiAnswer> refusal(const Account& account, const Session& session, const std::string& gameId,
                                     const GameFacts& game, const std::string& buildId, std::int64_t now);
    // What a decision about a game's places reads, for one account.
    struct GameState {
        std::optional<std::int64_t> capacity; // none: no limit
        std::int64_t held = 0;                // places held on the game's servers
        std::int64_t heldByAccount = 0;       // of them, the account's
        std::int64_t accountRows = 0;         // the account's tokens and sessions not ended
        std::int64_t admitted = 0;            // queue entries admitted (each holds a place)
        std::int64_t waiting = 0;             // queue entries waiting
        std::optional<bool> entryAdmitted;    // the account's entry, when it has one
        std::int64_t waitingAhead = 0;        // waiting entries ahead of the account's
    };
    // Places not held on the game's servers; none: no limit.
    static std::optional<std::int64_t> freePlaces(const GameState& state);
    // Whether waiting entries can be admitted into free places.
    static bool canAdmit(const GameState& state);
    GameState readState(const std::string& gameId, std::int64_t accountId, std::int64_t now);
    // Under the game's lock: moves its queue on (drops stale entries, admits into free
    // places) and answers the state after that.
    GameState settle(const std::string& gameId, std::int64_t accountId, std::int64_t now);
    // A session request past its refusals, holding the game's row as rowLock says;
    // none when it shared the row and found a limit set since, or a queue.
    std::optional<ApiAnswer> decide(const Account& account, const Session& session, const std::string& gameId,
                                    const GameFacts& game, const SessionRequest& request, std::int64_t now,
                                    RowLock rowLock);
    // Drops tokens never redeemed and sessions that ended, once they are old.
    void sweepOldSessions(const std::string& gameId, std::int64_t now);
    // replacesEarlier: the account has tokens or sessions of the game that the grant
    // drops or ends.
    ApiAnswer grant(const Account& account, const Session& session, const std::string& gameId, const GameFacts& game,
                    bool replacesEarlier, std::int64_t now);
    bool serverAuthorised(std::optional<std::string_view> authorization, const std::string& gameId);
    // Inside a transaction: holds the game's row until it ends, so that one decision
    // about the game's places and queue is made at a time, across instances.
    void lockGame(const std::string& gameId);

    Database& m_db;
    const Clock& m_clock;
    LauncherOffers& m_offers;
    PlayRules m_rules;
    ServerSecrets m_secrets;
    PlayQueue m_queue; // used under lockGame
    std::atomic<std::uint64_t> m_grantsSinceSweep{0};
};

} // namespace cvn::service
