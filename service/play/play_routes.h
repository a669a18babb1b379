#pragma once
// The routes of play sessions (play_sessions.h): the signed account calls
//   POST /v1/me/games/<id>/session, /queue, /queue/leave, /played
// and the game servers' calls, authenticated by the game's server secret,
//   POST /v1/sessions/redeem, /v1/sessions/end

#include "service/accounts/api_routes.h"
#include "service/play/play_sessions.h"

namespace cvn::service {

void installPlayRoutes(httplib::Server& server, ApiComponents& api, PlaySessions& play);

} // namespace cvn::service
