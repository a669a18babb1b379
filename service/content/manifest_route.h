#pragma once
// GET /v1/me/games/<id>/manifest (signed): the game's current build as published,
// {"manifest": base64 of the signed bytes, "sig": the signature text, "version"}.
// Refusals: those of game_access.h, then 404 "no build" before the first publish.

#include "service/accounts/api_routes.h"
#include "service/content/builds.h"

namespace cvn::service {

void installManifestRoute(httplib::Server& server, ApiComponents& api, Database& db, Builds& builds);

} // namespace cvn::service
