#pragma once
// The launcher's only way of talking to the launcher service. Four families of
// requests that differ in authentication, time limits and answer format:
//
// - publicGet: the catalogue; a plain GET with "cache-control: no-cache".
// - postAuth: sign-in, refresh and sign-out; the fields are sealed to the service's
//   key when it can be fetched, else sent as they are.
// - callSigned: every path under "/v1/me/"; signed headers, sealed answers, and the
//   error code of a refusal in lastErrorCode().
// - the public service calls: the sealing key, player counts, the launcher offer
//   and the diagnostics report.
//
// No connection outlives its request. Every answer body is read whole and must be
// UTF-8 before its status is looked at. The object keeps the process's clock offset
// to the service, which the families that read "date" update, and which signing
// uses. Create it on the thread whose event loop runs the requests, and keep it for
// the process (requests refer to it while they wait).

#include "core/json.h"
#include "net/api_timeouts.h"
#include "net/http_client.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace cvn {

struct ApiClientConfig {
    std::string serviceBase; // without a trailing slash
    HttpClientOptions http;   // connection reuse is always off
    ApiTimeouts timeouts;

    // The build's service base address and extra certificate authorities.
    static ApiClientConfig fromBuildSettings();
};

// The status and UTF-8 body of a public service call.
struct ServiceAnswer {
    int status = 0;
    std::string body;
};

class ApiClient {
public:
    explicit ApiClient(ApiClientConfig config = ApiClientConfig::fromBuildSettings());

    // The catalogue read: the body of a 200. Raises HttpStatusError for any other
    // status, HttpError when the request fails, MalformedAnswerError for a body that
    // is not UTF-8.
    QCoro::Task<std::string> publicGet(std::string path);

    // POST a sign-in request ("/v1/auth/login", "/refresh", "/logout") with fields as
    // one JSON object. Answers the session object of a 200; raises AuthError for
    // 401, 403 and 429; answers none for every other outcome (network errors,
    // time-outs, other statuses, unreadable or unopenable answers).
    QCoro::Task<std::optional<Json>> postAuth(std::string path, std::map<std::string, std::string> fields);

    // A signed account request. method is "GET" (which carries no body) or "POST";
    // body is a JSON text or empty. Answers the unsealed text of a 200. Raises
    // UnauthorizedError when the access token was refused; every other failure
    // answers none, with lastErrorCode() / lastBuildId() set as the answer says.
    QCoro::Task<std::optional<std::string>> callSigned(std::string method, std::string path, std::string accessToken,
                                                       std::string signingKey, std::string encryptionKey,
                                                       std::string body = {});

    // GET "/v1/pubkey": the service's sealing key (standard base64), none for a
    // status other than 200 or an answer without it. Notes "date". Raises
    // HttpError and MalformedAnswerError.
    QCoro::Task<std::optional<std::string>> fetchServerPublicKey();
    // GET "/v1/stats". Raises HttpError and MalformedAnswerError.
    QCoro::Task<ServiceAnswer> getStats();
    // GET "/v1/launcher"; notes "date". Raises HttpError and MalformedAnswerError.
    QCoro::Task<ServiceAnswer> getLauncherOffer();
    // POST "/v1/diagnostics" with a JSON body. Raises HttpError and MalformedAnswerError.
    QCoro::Task<ServiceAnswer> postDiagnostics(std::string jsonBody);

    // The service's clock minus the local clock, as last measured (starts at zero).
    std::chrono::microseconds clockOffset() const { return m_clockOffset; }
    // Measures the offset from an HTTP "date" value; none or an unparsable value
    // leaves it unchanged.
    void noteServerDate(std::optional<std::string_view> value);
    // Whole seconds since 1970 of the service's clock as estimated (local + offset),
    // rounded down: the signed requests' timestamp.
    std::int64_t serviceUnixSeconds() const;

    // Set by the last signed call that answered none: "clock", "update_required" or
    // the "error" of a 403; cleared when a signed call starts.
    const std::optional<std::string>& lastErrorCode() const { return m_lastErrorCode; }
    // The build id that came with "update_required".
    const std::optional<std::string>& lastBuildId() const { return m_lastBuildId; }

    const std::string& serviceBase() const { return m_config.serviceBase; }

private:
    // Runs one request: waits for the head (noting its "date" when asked), reads
    // the whole body and checks that it is UTF-8.
    QCoro::Task<ServiceAnswer> exchange(HttpRequest request, bool noteDate);
    HttpRequest request(std::string method, const std::string& path, const HttpTimeouts& timeouts) const;

    ApiClientConfig m_config;
    HttpClient m_http;
    std::chrono::microseconds m_clockOffset{0};
    std::optional<std::string> m_lastErrorCode;
    std::optional<std::string> m_lastBuildId;
};

} // namespace cvn
