/*
 * Connects HTTP paths to the account, catalogue, sign-in and diagnostics components and turns
 * their answers into responses. Public routes call a component directly. Sign-in routes open the
 * request body first and pass the result through sealedFor, while signed routes verify the
 * headers, load the account, run a handler and seal a successful answer. The registered lambdas
 * keep a reference to the shared components, which must therefore outlive the server's use of the
 * routes. Failures without a body and exceptions are given JSON answers at the end.
 */
#include "service/accounts/api_routes.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include <httplib.h>

#include "service/common/utc_time.h"
#include "service/storage/database.h"

namespace cvn::service {
namespace {

void send(httplib::Response& response, const ApiAnswer& answer)
{
    response.status = answer.status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(dumpCompact(answer.body), "application/json");
}

// The view points into the request's own headers and is valid only as long as the request. An
// absent header gives none, which callers can tell from one that is present but empty.
std::optional<std::string_view> header(const httplib::Request& request, const char* name)
{
    const auto it = request.headers.find(name);
    if (it == request.headers.end())
        return std::nullopt;
    return std::string_view(it->second);
}

// The device fingerprint; an absent header is the empty one (see signed_request.h).
std::string deviceOf(const httplib::Request& request) { return std::string(header(request, "X-Device-Fp").value_or("")); }

void addSignInRoute(httplib::Server& server, ApiComponents& api, const std::string& path,
                    std::function<ApiAnswer(const Json& fields, const std::string& device)> operation)
{
    // The operation is captured by copy because the route outlives this call; api is captured by
    // reference.
    server.Post(path, [&api, operation](const httplib::Request& request, httplib::Response& response) {
        auto opened = openAuthRequest(request.body, api.sealingKey);
        // A request that could not be opened is answered in plain JSON, since there is no
        // AuthRequest to seal an answer for.
        if (const auto* refused = std::get_if<ApiAnswer>(&opened))
            return send(response, *refused);
        const auto& authRequest = std::get<AuthRequest>(opened);
        // Answers of the operation take this path whatever their status, so a failed sign-in goes
        // through sealedFor as well, unlike the errors of signed routes.
        send(response, sealedFor(authRequest, operation(authRequest.fields, deviceOf(request))));
    });
}

// The whole text must be a number that fits: "12" gives 12, while "12a" stops early, "" has no
// digits and a value beyond 64 bits is out of range, so each of these gives none.
std::optional<std::int64_t> decimal(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

// Texts for failures that arrive at the error handler without a body of their own.
const char* defaultErrorText(int status)
{
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 413:
        return "body too large";
    case 414:
        return "address too long";
    default:
        return status >= 500 ? "internal error" : "request refused";
    }
}

} // namespace

void sendAnswer(httplib::Response& response, const ApiAnswer& answer) { send(response, answer); }

void addSignedRoute(httplib::Server& server, ApiComponents& api, const std::string& method, const std::string& pattern,
                    SignedHandler handler)
{
    auto route = [&api, method, handler = std::move(handler)](const httplib::Request& request,
                                                               httplib::Response& response) {
        // One connection for the whole call: PostgreSQL lends one of a small pool to many
        // request threads, and a call that gave it back between its statements would
        // queue for it again each time. SQLite lends a reader; writes still take the
        // writer.
        const auto lease = api.db.readLock();
        SignedRequestInput input;
        input.method = method;
        // The target is the raw one from the request line, including a query string, whereas the
        // route pattern is matched against the path alone.
        input.path = request.target;
        input.body = request.body;
        input.authorization = header(request, "Authorization");
        // Only the device header falls back to empty; the other headers stay none when absent, so
        // the verifier can tell that they are missing.
        input.deviceFingerprint = header(request, "X-Device-Fp").value_or("");
        input.timestamp = header(request, "X-Timestamp");
        input.nonce = header(request, "X-Nonce");
        input.signature = header(request, "X-Signature");
        auto verdict = api.verifier.verify(input);
        if (const auto* failure = std::get_if<SignedFailure>(&verdict))
            return send(response, refusal(*failure));
        // Refers into verdict, which has to stay alive until the answer has been sealed with the
        // session's key.
        const Session& session = std::get<Session>(verdict);
        // The account is read anew for each call, so a ban made after sign-in is visible to the
        // handler. If the account no longer exists, the caller gets the same refusal as for an
        // invalid token.
        const auto account = api.accounts.findById(session.accountId, unixSeconds(api.clock.now()));
        if (!account)
            return send(response, refusal(SignedFailure::invalidToken));
        // The call holds references to locals of this lambda, so a handler must not keep it after
        // returning.
        SignedCall call{*account, session, request.body, {}};
        // Match 0 is the whole path, so the groups start at 1: "/v1/me/missions/12/claim" gives
        // the single capture "12".
        for (std::size_t i = 1; i < request.matches.size(); ++i)
            call.captures.push_back(request.matches[i].str());
        ApiAnswer answer = handler(call);
        // Other statuses leave as plain JSON, like the refusals sent before a session was known.
        if (answer.status == 200)
            answer.body = sealJson(session.encryptionKey, answer.body);
        send(response, answer);
    };
    // Any method other than "GET" is registered as POST.
    if (method == "GET")
        server.Get(pattern, route);
    else
        server.Post(pattern, route);
}

void installApiRoutes(httplib::Server& server, ApiComponents& api)
{
    server.Get("/v1/pubkey", [&api](const httplib::Request&, httplib::Response& response) {
        send(response, ApiAnswer{200, Json{{"publicKey", api.sealingKey.publicKeyBase64()}}});
    });
    server.Get("/v1/catalogue", [&api](const httplib::Request&, httplib::Response& response) {
        send(response, ApiAnswer{200, api.catalogue.catalogue()});
    });
    server.Get("/v1/stats", [&api](const httplib::Request&, httplib::Response& response) {
        send(response, ApiAnswer{200, api.catalogue.stats()});
    });
    server.Get("/v1/launcher", [&api](const httplib::Request&, httplib::Response& response) {
        send(response, ApiAnswer{200, api.offers.answer()});
    });
    // Takes reports without a sign-in, so they are stored with no account id; the signed route
    // below passes the caller's id.
    server.Post("/v1/diagnostics", [&api](const httplib::Request& request, httplib::Response& response) {
        send(response, api.diagnostics.store(request.body, std::nullopt));
    });

    addSignInRoute(server, api, "/v1/auth/login",
                   [&api](const Json& fields, const std::string& device) { return api.signIn.login(fields, device); });
    addSignInRoute(server, api, "/v1/auth/refresh",
                   [&api](const Json& fields, const std::string& device) { return api.signIn.refresh(fields, device); });
    addSignInRoute(server, api, "/v1/auth/logout",
                   [&api](const Json& fields, const std::string&) { return api.signIn.logout(fields); });

    addSignedRoute(server, api, "GET", "/v1/me/state",
                   [&api](const SignedCall& call) { return ApiAnswer{200, api.feeds.state(call.account)}; });
    // A GET that changes state: notices handed out here are not given again, so repeating the
    // request does not repeat the answer.
    addSignedRoute(server, api, "GET", "/v1/me/notices",
                   [&api](const SignedCall& call) { return ApiAnswer{200, api.feeds.takeNotices(call.account.id)}; });
    addSignedRoute(server, api, "GET", "/v1/me/notifications",
                   [&api](const SignedCall& call) { return ApiAnswer{200, api.feeds.notifications(call.account.id)}; });
    addSignedRoute(server, api, "POST", "/v1/me/notifications/read", [&api](const SignedCall& call) {
        api.feeds.markNotificationsRead(call.account.id);
        return okAnswer();
    });
    // Twelve digits reach at most 999999999999, which fits in 64 bits, so a path that matches
    // always converts and the fallback 0 is not used.
    addSignedRoute(server, api, "POST", R"(/v1/me/missions/(\d{1,12})/claim)", [&api](const SignedCall& call) {
        return api.feeds.claimMission(call.account, decimal(call.captures.at(0)).value_or(0));
    });
    addSignedRoute(server, api, "POST", "/v1/me/diagnostics",
                   [&api](const SignedCall& call) { return api.diagnostics.store(call.body, call.account.id); });

    // Called for error statuses, including those the server sets itself, such as 404 for an
    // unmatched path. The check for an empty body keeps the more exact message a route has already
    // written.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty())
            send(response, errorAnswer(response.status, defaultErrorText(response.status)));
    });
    // The exception has to be rethrown to learn its type. Its text goes to stderr only; the client
    // receives a general message, with 503 for an unavailable store and 500 for everything else.
    server.set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseUnavailable& e) {
            // The store is down or was cut off: the request may succeed once it is back,
            // which the next use of the store notices without a restart.
            std::fprintf(stderr, "cvn-service: %s %s: the store is unavailable: %s\n", request.method.c_str(),
                         request.path.c_str(), e.what());
            send(response, errorAnswer(503, "service unavailable"));
            return;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cvn-service: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "cvn-service: %s %s failed\n", request.method.c_str(), request.path.c_str());
        }
        send(response, errorAnswer(500, "internal error"));
    });
    // Runs once the response has been filled in, for errors too, so the date is the time of
    // answering and comes from the same clock as the ban checks.
    server.set_post_routing_handler([&api](const httplib::Request&, httplib::Response& response) {
        response.set_header("Date", httpDate(unixSeconds(api.clock.now())));
    });
}

} // namespace cvn::service
