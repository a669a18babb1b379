#pragma once
// The launcher API on an HTTP server: which path runs which operation, how bodies and
// headers reach it, and how its answer goes out. Public calls answer plain JSON;
// sign-in calls answer sealed when asked sealed; signed account calls pass the checks
// of signed_request.h and answer 200 sealed under the session's encryption key.
// Every answer carries a "Date" header from the service's clock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "service/accounts/account_feeds.h"
#include "service/accounts/accounts.h"
#include "service/accounts/catalogue.h"
#include "service/accounts/diagnostics_sink.h"
#include "service/accounts/launcher_offer.h"
#include "service/accounts/sealed_envelope.h"
#include "service/accounts/session_table.h"
#include "service/accounts/sign_in.h"
#include "service/accounts/signed_request.h"
#include "service/common/api_answer.h"
#include "service/common/clock.h"

namespace httplib {
class Server;
struct Response;
}

namespace cvn::service {

// Everything the routes work with; owned by the service, alive while it serves.
struct ApiComponents {
    const Clock& clock;
    Accounts& accounts;
    SignIn& signIn;
    SignedRequestVerifier& verifier;
    Catalogue& catalogue;
    AccountFeeds& feeds;
    LauncherOffers& offers;
    DiagnosticsSink& diagnostics;
    const SealingKey& sealingKey;
    Database& db;
};

// One signed account call that passed its checks.
struct SignedCall {
    const Account& account;
    const Session& session;
    std::string_view body;
    // The pattern's capture groups, e.g. the mission number of ".../missions/(\d+)/claim".
    std::vector<std::string> captures;
};

using SignedHandler = std::function<ApiAnswer(const SignedCall&)>;

// Registers a signed account route: method "GET" or "POST", pattern a regular
// expression over the path.
void addSignedRoute(httplib::Server& server, ApiComponents& api, const std::string& method, const std::string& pattern,
                    SignedHandler handler);

// Sends an answer as every route does: its status, its JSON body, "Cache-Control: no-store".
void sendAnswer(httplib::Response& response, const ApiAnswer& answer);

// Registers every route of the API, the error and exception answers and the Date header.
void installApiRoutes(httplib::Server& server, ApiComponents& api);

} // namespace cvn::service
