#pragma once
// The play requests of a signed-in player: the session (with the wish to wait in the
// queue of a full game), the queue poll, leaving the queue, and the played notice.
// Each goes through the session's signed call, which renews a refused token once and
// answers nothing when nobody is signed in.

#include "launch/session_answer.h"
#include "net/signed_call.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;

// Runs one signed call with the session's token and keys; none when nobody is signed
// in or the call failed.
using SessionCaller = std::function<QCoro::Task<std::optional<std::string>>(SignedCall)>;

class PlayRequests {
public:
    // Both outlive the object.
    PlayRequests(ApiClient& api, SessionCaller withSession);

    // POST ".../session" {"buildId": buildId, "queue": 1}. A refusal answers its error
    // code (and the build the service wants); a failure without one, or an answer of
    // no known shape, answers none.
    QCoro::Task<std::optional<SessionAnswer>> requestSession(std::string gameId, std::string buildId);
    // POST ".../queue"; none on any failure or an answer without a text "state".
    QCoro::Task<std::optional<QueuePoll>> pollQueue(std::string gameId);
    // POST ".../queue/leave" and POST ".../played": the answers are not read, failures ignored.
    QCoro::Task<void> leaveQueue(std::string gameId);
    QCoro::Task<void> reportPlayed(std::string gameId);

private:
    struct Reply {
        std::optional<std::string> body;
        std::optional<std::string> errorCode;
        std::optional<std::string> buildId;
    };
    QCoro::Task<Reply> post(std::string path, std::string body);

    ApiClient& m_api;
    SessionCaller m_withSession;
};

} // namespace cvn
