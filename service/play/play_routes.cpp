/*
 * Connects the HTTP paths to PlaySessions. Account calls go through addSignedRoute and arrive with
 * their account, while the two game server calls are registered directly and leave the check of
 * the secret to PlaySessions. The handlers keep a reference to play, so it must outlive their use
 * by the server.
 */
#include "service/play/play_routes.h"

#include <httplib.h>

namespace cvn::service {
namespace {

// A game id as a path segment; the id itself is looked up, so anything else only has
// to be one bounded segment.
const std::string kGame = "/v1/me/games/([^/]{1,128})";

// The view points into the request's own header, so it is valid only while the request lives.
// Without the header the answer is none, which PlaySessions treats as unauthorised.
std::optional<std::string_view> authorizationOf(const httplib::Request& request)
{
    const auto it = request.headers.find("Authorization");
    return it == request.headers.end() ? std::nullopt : std::optional<std::string_view>(it->second);
}

} // namespace

void installPlayRoutes(httplib::Server& server, ApiComponents& api, PlaySessions& play)
{
    addSignedRoute(server, api, "POST", kGame + "/session", [&play](const SignedCall& call) {
        return play.requestSession(call.account, call.session, call.captures.at(0), call.body);
    });
    addSignedRoute(server, api, "POST", kGame + "/queue", [&play](const SignedCall& call) {
        return play.pollQueue(call.account, call.captures.at(0), call.body);
    });
    addSignedRoute(server, api, "POST", kGame + "/queue/leave", [&play](const SignedCall& call) {
        return play.leaveQueue(call.account, call.captures.at(0), call.body);
    });
    addSignedRoute(server, api, "POST", kGame + "/played", [&play](const SignedCall& call) {
        return play.played(call.account, call.captures.at(0), call.body);
    });

    // The path names no game: the body does, so PlaySessions reads it before it can check the
    // secret against that game.
    server.Post("/v1/sessions/redeem", [&play](const httplib::Request& request, httplib::Response& response) {
        sendAnswer(response, play.redeem(authorizationOf(request), request.body));
    });
    server.Post("/v1/sessions/end", [&play](const httplib::Request& request, httplib::Response& response) {
        sendAnswer(response, play.end(authorizationOf(request), request.body));
    });
}

} // namespace cvn::service
