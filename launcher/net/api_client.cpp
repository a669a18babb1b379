/*
 * Runs the launcher's service requests as coroutines: each call builds an HttpRequest, hands it to
 * exchange() and interprets the status and body in its own way. The calls share m_clockOffset:
 * exchange() updates it from a "date" header, and callSigned reads it back through
 * serviceUnixSeconds(), so earlier answers correct the timestamps of later signatures. Transport
 * errors pass through the public calls to the caller, while postAuth and callSigned log them and
 * answer none. The last error code and build id belong to the object, not to a call, so read them
 * before starting another signed call.
 */
#include "net/api_client.h"

#include "core/build_settings.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/utf8.h"
#include "core/worker_pool.h"
#include "net/api_answers.h"
#include "net/api_errors.h"
#include "net/api_headers.h"
#include "net/device_fingerprint.h"
#include "net/http_date.h"
#include "net/sealed_channel.h"

namespace cvn {
namespace {

// Works on a copy, so m_config.http keeps what the caller set and only the client's options
// change.
HttpClientOptions withoutReuse(HttpClientOptions options)
{
    options.reuseConnections = false;
    return options;
}

// The fingerprint is read from the devices on first use: off the event loop.
QCoro::Task<std::string> deviceFingerprintOffLoop()
{
    co_return co_await runOnWorker([] { return deviceFingerprint(); });
}

} // namespace

ApiClientConfig ApiClientConfig::fromBuildSettings()
{
    ApiClientConfig config;
    config.serviceBase = buildSettings().serviceBase;
    config.http.caFile = buildSettings().caFile;
    return config;
}

// m_http reads m_config.http, which works because m_config is declared, and therefore initialized,
// before it.
ApiClient::ApiClient(ApiClientConfig config)
    : m_config(std::move(config)), m_http(withoutReuse(m_config.http))
{
}

HttpRequest ApiClient::request(std::string method, const std::string& path, const HttpTimeouts& timeouts) const
{
    HttpRequest request;
    request.method = std::move(method);
    // Nothing is escaped or inserted here: path must begin with "/" and already be
    // percent-encoded.
    request.url = m_config.serviceBase + path;
    request.timeouts = timeouts;
    return request;
}

QCoro::Task<ServiceAnswer> ApiClient::exchange(HttpRequest request, bool noteDate)
{
    HttpTransfer transfer = m_http.start(std::move(request));
    const HttpHead head = co_await transfer.head();
    // Noted as soon as the head is in, whatever the status, so a body that fails later still
    // leaves the clock corrected.
    if (noteDate)
        noteServerDate(head.headers.value("date"));
    ServiceAnswer answer{head.status, {}};
    while (std::optional<std::string> piece = co_await transfer.read())
        answer.body += *piece;
    // Checked on the joined body, since a multi-byte character may be split between two pieces.
    if (!isValidUtf8(answer.body))
        throw MalformedAnswerError("the answer is not valid UTF-8");
    co_return answer;
}

QCoro::Task<std::string> ApiClient::publicGet(std::string path)
{
    HttpRequest get = request("GET", path, m_config.timeouts.publicRead);
    get.headers.add("cache-control", "no-cache");
    // Kept for the error below, because get is moved away before the status is known.
    const std::string address = get.url;
    ServiceAnswer answer = co_await exchange(std::move(get), false);
    if (answer.status != 200)
        throw HttpStatusError(answer.status, address);
    co_return std::move(answer.body);
}

QCoro::Task<std::optional<Json>> ApiClient::postAuth(std::string path, std::map<std::string, std::string> fields)
{
    Json plain = Json::object();
    for (const auto& [name, value] : fields)
        plain[name] = value;
    const std::string plainText = dumpCompact(plain);

    std::optional<SealedRequest> sealed;
    try {
        // The key is not cached: every call asks for it first, under the serviceCall limits rather
        // than the signIn ones.
        if (const std::optional<std::string> key = co_await fetchServerPublicKey())
            sealed = seal(*key, plainText);
    } catch (const std::exception& error) {
        debugOutput(std::string("api: sealing key unavailable, sending unsealed: ") + error.what());
    }

    HttpRequest post = request("POST", path, m_config.timeouts.signIn);
    post.headers = signInHeaders(co_await deviceFingerprintOffLoop());
    post.body = sealed ? dumpCompact(Json{{"epk", sealed->epk}, {"enc", sealed->enc}}) : plainText;

    ServiceAnswer answer;
    try {
        answer = co_await exchange(std::move(post), true);
    } catch (const std::exception& error) {
        debugOutput("api: POST " + path + " failed: " + error.what());
        co_return std::nullopt;
    }
    std::optional<std::string_view> bootstrapKey;
    if (sealed)
        bootstrapKey = sealed->bootstrapKey;
    // Outside the try block, so that an AuthError reaches the caller instead of turning into none.
    co_return readAuthAnswer(answer.status, answer.body, bootstrapKey);
}

QCoro::Task<std::optional<std::string>> ApiClient::callSigned(std::string method, std::string path,
                                                              std::string accessToken, std::string signingKey,
                                                              std::string encryptionKey, std::string body)
{
    // Reset at the start so that a transport failure or a refused token, which store nothing
    // below, do not leave an earlier call's values.
    m_lastErrorCode.reset();
    m_lastBuildId.reset();
    // Must happen before signing: the signature and the "content-type" header both depend on the
    // body.
    if (method == "GET")
        body.clear();

    HttpRequest call = request(method, path, m_config.timeouts.signedCall);
    const std::string deviceId = co_await deviceFingerprintOffLoop();
    // The clock is read after the wait for the fingerprint, so that wait does not age the
    // timestamp. The body may only be moved into the request after this line, or an emptied text
    // would be signed.
    call.headers = signedCallHeaders(method, path, body, accessToken, signingKey, deviceId, serviceUnixSeconds());
    call.body = std::move(body);

    ServiceAnswer answer;
    try {
        answer = co_await exchange(std::move(call), true);
    } catch (const std::exception& error) {
        debugOutput("api: " + method + " " + path + " failed: " + error.what());
        co_return std::nullopt;
    }
    SignedAnswer signedAnswer = readSignedAnswer(path, answer.status, answer.body, encryptionKey);
    if (signedAnswer.unauthorized)
        throw UnauthorizedError();
    m_lastErrorCode = std::move(signedAnswer.errorCode);
    m_lastBuildId = std::move(signedAnswer.buildId);
    co_return std::move(signedAnswer.plainText);
}

QCoro::Task<std::optional<std::string>> ApiClient::fetchServerPublicKey()
{
    const ServiceAnswer answer = co_await exchange(request("GET", "/v1/pubkey", m_config.timeouts.serviceCall), true);
    co_return readPublicKeyAnswer(answer.status, answer.body);
}

QCoro::Task<ServiceAnswer> ApiClient::getStats()
{
    co_return co_await exchange(request("GET", "/v1/stats", m_config.timeouts.serviceCall), false);
}

QCoro::Task<ServiceAnswer> ApiClient::getLauncherOffer()
{
    co_return co_await exchange(request("GET", "/v1/launcher", m_config.timeouts.serviceCall), true);
}

QCoro::Task<ServiceAnswer> ApiClient::postDiagnostics(std::string jsonBody)
{
    HttpRequest post = request("POST", "/v1/diagnostics", m_config.timeouts.diagnosticsPost);
    post.headers.add("content-type", std::string(kJsonContentType));
    post.body = std::move(jsonBody);
    co_return co_await exchange(std::move(post), false);
}

void ApiClient::noteServerDate(std::optional<std::string_view> value)
{
    if (!value)
        return;
    // A date of 12:00:10 read at local 12:00:07.4 gives +2.6 s. HTTP dates carry whole seconds, so
    // the result can be low by up to a second plus the time the answer travelled.
    if (const auto serverTime = parseHttpDate(*value))
        m_clockOffset = std::chrono::duration_cast<std::chrono::microseconds>(*serverTime - clock().now());
}

std::int64_t ApiClient::serviceUnixSeconds() const
{
    // A local 1000.7 s with an offset of +2.6 s is 1003.3 s and gives 1003.
    const auto estimate = clock().now() + m_clockOffset;
    return std::chrono::floor<std::chrono::seconds>(estimate.time_since_epoch()).count();
}

} // namespace cvn
