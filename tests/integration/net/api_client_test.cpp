// The API families against a TLS server on loopback: every status row of the
// sign-in and signed families, sealed sign-in and its unsealed fallback, signed
// headers, the public read, the public service calls, and the clock offset that
// the "date" header feeds.
#include "core/json.h"
#include "core/manual_clock.h"
#include "net/api_client.h"
#include "net/api_errors.h"
#include "net/api_headers.h"
#include "net/device_fingerprint.h"
#include "support/event_loop.h"
#include "support/sealing_peer.h"
#include "support/task_runner.h"
#include "support/tls_test_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace cvn {
namespace {

using namespace std::chrono_literals;
using test::CannedResponse;
using test::pumpUntil;
using test::RecordedRequest;
using test::runTask;
using test::startTask;

// 2024-05-01 13:45:10 UTC, a Wednesday.
const WallTime kNow = std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + 13h + 45min + 10s;
const std::string kSessionKey(32, 'k');
const std::string kEncryptionKey = test::base64(kSessionKey);

std::string text(const Json& value) { return dumpCompact(value); }

class ApiClientTest : public ::testing::Test {
protected:
    ApiClientConfig configFor(const std::string& base) const
    {
        ApiClientConfig config;
        config.serviceBase = base;
        config.http.caFile = server.caFile().string();
        return config;
    }

    std::optional<RecordedRequest> lastRequestTo(const std::string& path) const
    {
        const auto all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->path == path)
                return *it;
        }
        return std::nullopt;
    }

    // The fingerprint header as it should arrive (an empty header is dropped on the way).
    void expectFingerprint(const RecordedRequest& request) const
    {
        const std::string& expected = deviceFingerprint();
        EXPECT_EQ(request.header("X-Device-Fp").value_or(""), expected);
    }

    auto signIn(std::map<std::string, std::string> fields = {{"email", "ann@example.com"}, {"password", "pw-secret"}})
    {
        return runTask(api.postAuth("/v1/auth/login", std::move(fields)));
    }

    auto signedCall(const std::string& method, const std::string& path, const std::string& body = {})
    {
        return runTask(api.callSigned(method, path, "tok-1", "signing-key", kEncryptionKey, body));
    }

    test::TlsTestServer server;
    ManualClock manual{kNow};
    ScopedClock scoped{manual};
    ApiClient api{configFor(server.baseUrl())};
};

// ---- public read ----

TEST_F(ApiClientTest, PublicReadAnswersTheBodyOfA200WithoutLauncherHeaders)
{
    server.route("GET", "/v1/catalogue", {200, {{"date", "Wed, 01 May 2024 13:46:40 GMT"}}, R"({"games":[]})"});
    const auto outcome = runTask(api.publicGet("/v1/catalogue"));
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    EXPECT_EQ(*outcome.value, R"({"games":[]})");
    const auto request = lastRequestTo("/v1/catalogue");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("cache-control"), "no-cache");
    for (const char* absent : {"authorization", "X-Device-Fp", "X-Signature", "user-agent"})
        EXPECT_FALSE(request->header(absent)) << absent;
    EXPECT_EQ(api.clockOffset(), std::chrono::microseconds(0)) << "the catalogue does not measure the clock";
}

TEST_F(ApiClientTest, PublicReadRaisesForOtherStatusesAndUnreadableText)
{
    struct Row {
        const char* name;
        int status;
        std::string body;
        bool statusError;
    };
    const Row rows[] = {
        {"service unavailable", 503, "busy", true},
        {"not found", 404, "", true},
        {"200 that is not UTF-8", 200, "\xc3\x28", false},
        {"text checked before the status", 503, "\xff", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", "/v1/catalogue", {row.status, {}, row.body, "text/plain"});
        const auto outcome = runTask(api.publicGet("/v1/catalogue"));
        ASSERT_FALSE(outcome.value);
        if (row.statusError) {
            const auto error = outcome.errorAs<HttpStatusError>();
            ASSERT_TRUE(error) << outcome.errorText();
            EXPECT_EQ(error->status(), row.status);
            EXPECT_EQ(std::string(error->what()), "status " + std::to_string(row.status));
            EXPECT_EQ(error->address(), server.baseUrl() + "/v1/catalogue");
        } else {
            EXPECT_TRUE(outcome.errorAs<MalformedAnswerError>()) << outcome.errorText();
        }
    }
}

// ---- sign-in family ----

TEST_F(ApiClientTest, SignInStatusTable)
{
    enum class Result { Session, None, Refused };
    struct Row {
        const char* name;
        int status;
        std::string body;
        Result result;
        bool banned = false;
        bool emailUnverified = false;
        std::optional<std::int64_t> retryAfter;
        std::optional<std::string> reason;
        std::optional<std::string> until;
    };
    const Row rows[] = {
        {"session", 200, R"({"accessToken":"a","expiresIn":3600})", Result::Session},
        {"200 with a list", 200, "[1]", Result::None},
        {"200 not JSON", 200, "welcome", Result::None},
        {"200 not UTF-8", 200, "{\"a\":\"\xc3\x28\"}", Result::None},
        {"401 email unverified", 401, R"({"error":"email unverified"})", Result::Refused, false, true},
        {"401 other error", 401, R"({"error":"invalid credentials"})", Result::Refused},
        {"401 not JSON", 401, "Unauthorized", Result::Refused},
        {"403 banned", 403, R"({"reason":"cheating","until":"2027-01-01"})", Result::Refused, true, false,
         std::nullopt, "cheating", "2027-01-01"},
        {"403 fields of other types", 403, R"({"reason":7,"until":null})", Result::Refused, true},
        {"403 not JSON", 403, "<html>", Result::Refused, true},
        {"429 with retryAfter", 429, R"({"retryAfter":17})", Result::Refused, false, false, 17},
        {"429 without retryAfter", 429, "{}", Result::Refused, false, false, 60},
        {"429 retryAfter as text", 429, R"({"retryAfter":"17"})", Result::Refused, false, false, 60},
        {"429 retryAfter as a real", 429, R"({"retryAfter":17.0})", Result::Refused, false, false, 60},
        {"429 not JSON", 429, "slow down", Result::Refused, false, false, 60},
        {"500", 500, R"({"error":"x"})", Result::None},
        {"302", 302, "", Result::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("POST", "/v1/auth/login", {row.status, {}, row.body});
        const auto outcome = signIn();
        ASSERT_TRUE(outcome.done);
        switch (row.result) {
        case Result::Session:
            ASSERT_TRUE(outcome.value) << outcome.errorText();
            ASSERT_TRUE(*outcome.value);
            EXPECT_EQ(text(**outcome.value), row.body);
            break;
        case Result::None:
            ASSERT_TRUE(outcome.value) << outcome.errorText();
            EXPECT_FALSE(*outcome.value);
            break;
        case Result::Refused: {
            const auto error = outcome.errorAs<AuthError>();
            ASSERT_TRUE(error) << outcome.errorText();
            EXPECT_EQ(error->banned, row.banned);
            EXPECT_EQ(error->emailUnverified, row.emailUnverified);
            EXPECT_EQ(error->retryAfterSeconds, row.retryAfter);
            EXPECT_EQ(error->reason, row.reason);
            EXPECT_EQ(error->until, row.until);
            break;
        }
        }
    }
}

TEST_F(ApiClientTest, UnsealedSignInSendsTheFieldsAsJsonWithDeviceHeaders)
{
    server.route("POST", "/v1/auth/login", {200, {}, R"({"accessToken":"a"})"});
    ASSERT_TRUE(signIn().value);
    const auto request = lastRequestTo("/v1/auth/login");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("content-type"), std::string(kJsonContentType));
    expectFingerprint(*request);
    EXPECT_FALSE(request->header("authorization"));
    const auto body = parseJson(request->body);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, (Json{{"email", "ann@example.com"}, {"password", "pw-secret"}}));
}

TEST_F(ApiClientTest, SignInThatFailsOnTheWayAnswersNone)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refusedBase = "https://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    ApiClient unreachable(configFor(refusedBase));
    const auto refused = runTask(unreachable.postAuth("/v1/auth/login", {{"email", "a"}}));
    ASSERT_TRUE(refused.value) << refused.errorText();
    EXPECT_FALSE(*refused.value);

    server.stallBeforeHead("POST", "/v1/auth/login");
    auto stalled = startTask(api.postAuth("/v1/auth/login", {{"email", "a"}}));
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/v1/auth/login") == 1; }));
    manual.advance(5000ms);
    ASSERT_TRUE(pumpUntil([&] { return stalled->done; }));
    ASSERT_TRUE(stalled->value) << stalled->errorText();
    EXPECT_FALSE(*stalled->value);
}

TEST_F(ApiClientTest, SealedSignInOpensOnlyAProperlySealedAnswer)
{
    test::SealingPeer peer;
    server.route("GET", "/v1/pubkey", {200, {}, text(Json{{"publicKey", peer.publicKeyBase64()}})});
    const std::string session = R"({"accessToken":"a","signingKey":"s"})";
    enum class Answer { Sealed, Plain, Tampered };
    struct Row {
        const char* name;
        Answer answer;
        bool session;
    };
    const Row rows[] = {
        {"sealed answer", Answer::Sealed, true},
        {"unsealed answer to a sealed request", Answer::Plain, false},
        {"sealed answer with a changed last byte", Answer::Tampered, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<std::string> openedText;
        server.route("POST", "/v1/auth/login", [&](const RecordedRequest& request) {
            const auto envelope = parseJson(request.body);
            if (!envelope || envelope->size() != 2 || !textField(*envelope, "epk").present())
                return CannedResponse{400, {}, "{}"};
            const auto opened = peer.open(textField(*envelope, "epk").value, textField(*envelope, "enc").value);
            if (!opened)
                return CannedResponse{400, {}, "{}"};
            openedText = opened->plainText;
            std::string enc = test::sealAnswer(opened->bootstrapKey, session);
            if (row.answer == Answer::Plain)
                return CannedResponse{200, {}, session};
            if (row.answer == Answer::Tampered) {
                auto raw = *test::unbase64(enc);
                raw.back() = static_cast<char>(raw.back() ^ 1);
                enc = test::base64(raw);
            }
            return CannedResponse{200, {}, text(Json{{"enc", enc}})};
        });
        const auto outcome = signIn();
        ASSERT_TRUE(outcome.value) << outcome.errorText();
        ASSERT_TRUE(openedText) << "the request was not sealed to the service key";
        EXPECT_EQ(parseJson(*openedText), (Json{{"email", "ann@example.com"}, {"password", "pw-secret"}}));
        EXPECT_EQ(lastRequestTo("/v1/auth/login")->body.find("pw-secret"), std::string::npos);
        if (row.session) {
            ASSERT_TRUE(*outcome.value);
            EXPECT_EQ(text(**outcome.value), session);
        } else {
            EXPECT_FALSE(*outcome.value);
        }
    }
}

TEST_F(ApiClientTest, SignInFallsBackToUnsealedWhenTheKeyCannotBeHad)
{
    struct Row {
        const char* name;
        CannedResponse pubkey;
    };
    const Row rows[] = {
        {"status 500", {500, {}, "{}"}},
        {"no key in the answer", {200, {}, "{}"}},
        {"key is not base64", {200, {}, R"({"publicKey":"%%%%"})"}},
        {"key of 16 bytes", {200, {}, text(Json{{"publicKey", test::base64(std::string(16, 'x'))}})}},
        {"answer is not JSON", {200, {}, "key"}},
        {"answer is not UTF-8", {200, {}, "\xff"}},
    };
    const std::string fields = text(Json{{"email", "ann@example.com"}, {"password", "pw-secret"}});
    server.route("POST", "/v1/auth/login", [&](const RecordedRequest& request) {
        if (parseJson(request.body) != parseJson(fields))
            return CannedResponse{400, {}, "{}"};
        return CannedResponse{200, {}, R"({"accessToken":"plain"})"};
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", "/v1/pubkey", row.pubkey);
        const auto outcome = signIn();
        ASSERT_TRUE(outcome.value) << outcome.errorText();
        ASSERT_TRUE(*outcome.value) << "the fields were not sent unsealed, or the answer was not read unsealed";
        EXPECT_EQ(textField(**outcome.value, "accessToken").value, "plain");
    }
}

// ---- signed account family ----

TEST_F(ApiClientTest, SignedCallStatusTable)
{
    enum class Result { Plain, None, Unauthorized };
    const std::string sealedOk = text(Json{{"enc", test::sealAnswer(kSessionKey, R"({"ok":true})")}});
    std::string tampered = *test::unbase64(test::sealAnswer(kSessionKey, R"({"ok":true})"));
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    const std::string sealedTampered = text(Json{{"enc", test::base64(tampered)}});
    const std::string sealedOtherKey = text(Json{{"enc", test::sealAnswer(std::string(32, 'o'), R"({"ok":true})")}});
    struct Row {
        const char* name;
        std::string path;
        int status;
        std::string body;
        Result result;
        std::optional<std::string> errorCode;
        std::optional<std::string> buildId;
    };
    const Row rows[] = {
        {"sealed 200", "/v1/me/state", 200, sealedOk, Result::Plain},
        {"200 without enc", "/v1/me/state", 200, "{}", Result::None},
        {"200 with a changed enc", "/v1/me/state", 200, sealedTampered, Result::None},
        {"200 sealed under another key", "/v1/me/state", 200, sealedOtherKey, Result::None},
        {"200 not JSON", "/v1/me/state", 200, "ok", Result::None},
        {"401 stale request", "/v1/me/state", 401, R"({"error":"stale request"})", Result::None, "clock"},
        {"401 other error", "/v1/me/state", 401, R"({"error":"token expired"})", Result::Unauthorized},
        {"401 not JSON", "/v1/me/state", 401, "nope", Result::Unauthorized},
        {"403 not invited", "/v1/me/games/g1/session", 403, R"({"error":"not_invited"})", Result::None, "not_invited"},
        {"403 launcher update", "/v1/me/state", 403, R"({"error":"launcher_update"})", Result::None, "launcher_update"},
        {"403 error not text", "/v1/me/state", 403, R"({"error":null})", Result::None},
        {"403 not JSON", "/v1/me/state", 403, "forbidden", Result::None},
        {"409 on a session", "/v1/me/games/g1/session", 409, R"({"error":"update_required","buildId":"b2"})",
         Result::None, "update_required", "b2"},
        {"409 on a session without build", "/v1/me/games/g1/session", 409, "{}", Result::None, "update_required"},
        {"409 on a queue", "/v1/me/games/g1/queue", 409, R"({"buildId":"b2"})", Result::None},
        {"500", "/v1/me/state", 500, R"({"error":"x"})", Result::None},
        {"404", "/v1/me/state", 404, "", Result::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("POST", row.path, {row.status, {}, row.body});
        const auto outcome = signedCall("POST", row.path, "{}");
        switch (row.result) {
        case Result::Plain:
            ASSERT_TRUE(outcome.value) << outcome.errorText();
            EXPECT_EQ(*outcome.value, std::optional<std::string>(R"({"ok":true})"));
            break;
        case Result::None:
            ASSERT_TRUE(outcome.value) << outcome.errorText();
            EXPECT_FALSE(*outcome.value);
            break;
        case Result::Unauthorized:
            EXPECT_TRUE(outcome.errorAs<UnauthorizedError>()) << outcome.errorText();
            break;
        }
        EXPECT_EQ(api.lastErrorCode(), row.errorCode);
        EXPECT_EQ(api.lastBuildId(), row.buildId);
    }
}

TEST_F(ApiClientTest, ErrorCodeIsClearedWhenTheNextSignedCallStarts)
{
    server.route("POST", "/v1/me/games/g1/session", {409, {}, R"({"buildId":"b2"})"});
    ASSERT_TRUE(signedCall("POST", "/v1/me/games/g1/session").value);
    ASSERT_EQ(api.lastErrorCode(), "update_required");

    server.stallBeforeHead("GET", "/v1/me/state");
    auto stalled = startTask(api.callSigned("GET", "/v1/me/state", "tok-1", "signing-key", kEncryptionKey));
    EXPECT_FALSE(api.lastErrorCode()) << "not cleared when the call started";
    EXPECT_FALSE(api.lastBuildId());
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/v1/me/state") == 1; }));
    manual.advance(5000ms);
    ASSERT_TRUE(pumpUntil([&] { return stalled->done; }));
    ASSERT_TRUE(stalled->value) << stalled->errorText();
    EXPECT_FALSE(*stalled->value);
    EXPECT_FALSE(api.lastErrorCode()) << "a call that got no answer leaves the values cleared";
    EXPECT_FALSE(api.lastBuildId());
}

TEST_F(ApiClientTest, SignedCallsCarryVerifiableSignedHeaders)
{
    struct Row {
        const char* name;
        std::string method;
        std::string body;     // given to callSigned
        std::string sentBody; // what must go out and be signed
    };
    const Row rows[] = {
        {"GET signs the empty body", "GET", "", ""},
        {"GET sends no body even when given one", "GET", R"({"x":1})", ""},
        {"POST with a body", "POST", R"({"read":[1,2]})", R"({"read":[1,2]})"},
        {"POST with an empty body", "POST", "", ""},
    };
    const std::string path = "/v1/me/notifications";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route(row.method, path, {200, {}, text(Json{{"enc", test::sealAnswer(kSessionKey, "[]")}})});
        const auto outcome = signedCall(row.method, path, row.body);
        ASSERT_TRUE(outcome.value) << outcome.errorText();
        ASSERT_TRUE(*outcome.value) << "the answer was not read";
        const auto request = lastRequestTo(path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, row.method);
        EXPECT_EQ(request->body, row.sentBody);
        EXPECT_EQ(request->header("authorization"), "Bearer tok-1");
        expectFingerprint(*request);
        const std::string timestamp = request->header("X-Timestamp").value_or("");
        const std::string nonce = request->header("X-Nonce").value_or("");
        EXPECT_EQ(timestamp, std::to_string(std::chrono::floor<std::chrono::seconds>(kNow.time_since_epoch()).count()));
        EXPECT_TRUE(std::regex_match(nonce, std::regex("[0-9a-f]{32}"))) << nonce;
        EXPECT_EQ(request->header("X-Signature"),
                  test::expectedSignature("signing-key", row.method, path, timestamp, nonce, row.sentBody));
        if (row.sentBody.empty())
            EXPECT_FALSE(request->header("content-type"));
        else
            EXPECT_EQ(request->header("content-type"), std::string(kJsonContentType));
    }
}

TEST_F(ApiClientTest, SignedTimestampFollowsTheServiceClock)
{
    server.route("GET", "/v1/me/state", {200, {}, text(Json{{"enc", test::sealAnswer(kSessionKey, "{}")}})});
    api.noteServerDate("Wed, 01 May 2024 13:46:40 GMT"); // the service is 90 s ahead
    ASSERT_TRUE(signedCall("GET", "/v1/me/state").value);
    ASSERT_TRUE(signedCall("GET", "/v1/me/state").value);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::int64_t local = std::chrono::floor<std::chrono::seconds>(kNow.time_since_epoch()).count();
    EXPECT_EQ(requests[0].header("X-Timestamp"), std::to_string(local + 90));
    EXPECT_NE(requests[0].header("X-Nonce"), requests[1].header("X-Nonce"));
    EXPECT_NE(requests[0].header("X-Signature"), requests[1].header("X-Signature"));
}

// ---- public service calls ----

TEST_F(ApiClientTest, ServiceCallsCarryNoAccountHeaders)
{
    server.route("GET", "/v1/stats", {200, {}, R"({"games":{}})"});
    server.route("GET", "/v1/launcher", {200, {}, R"({"version":"1.0.15"})"});
    server.route("POST", "/v1/diagnostics", {204, {}, ""});
    const auto stats = runTask(api.getStats());
    const auto offer = runTask(api.getLauncherOffer());
    const auto report = runTask(api.postDiagnostics(R"({"kind":"selfupdate"})"));
    ASSERT_TRUE(stats.value && offer.value && report.value);
    EXPECT_EQ(stats.value->status, 200);
    EXPECT_EQ(stats.value->body, R"({"games":{}})");
    EXPECT_EQ(offer.value->body, R"({"version":"1.0.15"})");
    EXPECT_EQ(report.value->status, 204);
    for (const auto& request : server.requests()) {
        SCOPED_TRACE(request.path);
        EXPECT_FALSE(request.header("authorization"));
        EXPECT_FALSE(request.header("X-Device-Fp"));
    }
    const auto diagnostics = lastRequestTo("/v1/diagnostics");
    ASSERT_TRUE(diagnostics);
    EXPECT_EQ(diagnostics->body, R"({"kind":"selfupdate"})");
    EXPECT_EQ(diagnostics->header("content-type"), std::string(kJsonContentType));
}

TEST_F(ApiClientTest, ServerPublicKeyAnswers)
{
    struct Row {
        const char* name;
        CannedResponse answer;
        std::optional<std::string> key;
        bool raises;
    };
    const Row rows[] = {
        {"key", {200, {}, R"({"publicKey":"AAAA"})"}, "AAAA", false},
        {"no key", {200, {}, R"({"other":1})"}, std::nullopt, false},
        {"key not text", {200, {}, R"({"publicKey":5})"}, std::nullopt, false},
        {"status 503", {503, {}, R"({"publicKey":"AAAA"})"}, std::nullopt, false},
        {"200 not JSON", {200, {}, "AAAA"}, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.route("GET", "/v1/pubkey", row.answer);
        const auto outcome = runTask(api.fetchServerPublicKey());
        if (row.raises) {
            EXPECT_TRUE(outcome.errorAs<MalformedAnswerError>()) << outcome.errorText();
            continue;
        }
        ASSERT_TRUE(outcome.value) << outcome.errorText();
        EXPECT_EQ(*outcome.value, row.key);
    }
}

// ---- clock offset ----

TEST_F(ApiClientTest, DateHeaderFormsSetTheClockOffset)
{
    struct Row {
        const char* name;
        std::optional<std::string> date;
        std::chrono::seconds expected; // after a baseline of +7 s
    };
    const Row rows[] = {
        {"IMF-fixdate", "Wed, 01 May 2024 13:46:40 GMT", 90s},
        {"RFC 850", "Wednesday, 01-May-24 13:44:40 GMT", -30s},
        {"asctime", "Wed May  1 13:45:15 2024", 5s},
        {"unparsable", "yesterday", 7s},
        {"impossible day", "Wed, 31 Apr 2024 13:46:40 GMT", 7s},
        {"absent", std::nullopt, 7s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        api.noteServerDate("Wed, 01 May 2024 13:45:17 GMT");
        ASSERT_EQ(api.clockOffset(), std::chrono::microseconds(7s));
        CannedResponse answer{200, {}, "{}"};
        if (row.date)
            answer.headers.emplace_back("date", *row.date);
        server.route("GET", "/v1/launcher", answer);
        ASSERT_TRUE(runTask(api.getLauncherOffer()).value);
        EXPECT_EQ(api.clockOffset(), std::chrono::microseconds(row.expected));
    }
}

TEST_F(ApiClientTest, OnlyTheFamiliesThatReadTheDateMoveTheOffset)
{
    const CannedResponse dated{200, {{"date", "Wed, 01 May 2024 13:46:40 GMT"}}, "{}"};
    const CannedResponse datedSealed{200, {{"date", "Wed, 01 May 2024 13:46:40 GMT"}},
                                     text(Json{{"enc", test::sealAnswer(kSessionKey, "{}")}})};
    struct Row {
        const char* name;
        std::function<void()> call;
        bool moves;
    };
    const Row rows[] = {
        {"sealing key", [&] { runTask(api.fetchServerPublicKey()); }, true},
        {"launcher offer", [&] { runTask(api.getLauncherOffer()); }, true},
        {"sign-in", [&] { signIn(); }, true},
        {"signed call", [&] { signedCall("GET", "/v1/me/state"); }, true},
        {"catalogue", [&] { runTask(api.publicGet("/v1/catalogue")); }, false},
        {"player counts", [&] { runTask(api.getStats()); }, false},
        {"diagnostics report", [&] { runTask(api.postDiagnostics("{}")); }, false},
    };
    for (const char* path : {"/v1/launcher", "/v1/catalogue", "/v1/stats"})
        server.route("GET", path, dated);
    server.route("POST", "/v1/diagnostics", dated);
    server.route("POST", "/v1/auth/login", dated);
    server.route("GET", "/v1/me/state", datedSealed);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The sealing key answer is dated only for its own row (sign-in fetches it too).
        server.route("GET", "/v1/pubkey", std::string(row.name) == "sealing key" ? dated : CannedResponse{404, {}, ""});
        api.noteServerDate("Wed, 01 May 2024 13:45:10 GMT");
        ASSERT_EQ(api.clockOffset(), std::chrono::microseconds(0));
        row.call();
        EXPECT_EQ(api.clockOffset(), row.moves ? std::chrono::microseconds(90s) : std::chrono::microseconds(0));
    }
}

} // namespace
} // namespace cvn
