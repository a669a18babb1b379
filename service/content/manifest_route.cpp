/*
 * Answers a signed GET with the current build of one game, once the calling account has passed the
 * access check. The handler keeps references to api, db and builds, so all three must outlive the
 * installed route.
 */
#include "service/content/manifest_route.h"

#include "service/accounts/game_access.h"
#include "service/common/base64.h"

namespace cvn::service {

void installManifestRoute(httplib::Server& server, ApiComponents& api, Database& db, Builds& builds)
{
    // The id is a single path segment of 1 to 64 characters, so an id with a slash in it does not
    // match.
    addSignedRoute(server, api, "GET", R"(/v1/me/games/([A-Za-z0-9._-]{1,64})/manifest)",
                   [&api, &db, &builds](const SignedCall& call) {
                       const std::string& gameId = call.captures.at(0);
                       // One connection for both reads (PostgreSQL lends one of a pool).
                       auto guard = db.readLock();
                       // Access comes before the build lookup, so a refused account gets the same
                       // answer whether or not the game has a build.
                       if (auto refused = refuseGameAccess(db, call.account, gameId, unixSeconds(api.clock.now())))
                           return *refused;
                       const auto build = builds.current(gameId);
                       if (!build)
                           return errorAnswer(404, "no build");
                       return ApiAnswer{200, Json{{"manifest", encodeBase64(build->manifest)},
                                                  {"sig", build->signature},
                                                  {"version", build->version}}};
                   });
}

} // namespace cvn::service
