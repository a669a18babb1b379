// The checks every signed account call passes: token, device, signature over method,
// path, time, nonce and body, the time window, the replay cache; and sealed answers.
#include "service_fixture.h"

namespace cvn::test {
namespace {

using std::chrono::seconds;

class SignedCallsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The service must be running before the sign-in, since signIn() goes through its client.
        ServiceTest::SetUp();
        session = signIn("player@example.com");
    }
    TestSession session;
};

TEST_F(SignedCallsTest, AWellSignedCallIsAnsweredSealedUnderTheSessionKey)
{
    const HttpResult answer = call(session, "GET", "/v1/me/state");
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.json().contains("missions"));

    // The raw answer is only the sealed member, and the key of another session cannot open it.
    const TestSession other = signIn("player@example.com");
    // Only the encryption key differs, so the token and signature still pass and the service seals
    // its answer under the real session's key. The client then cannot open it, which shows as -1
    // instead of an HTTP status.
    TestSession wrongKey = session;
    wrongKey.encryptionKey = other.encryptionKey;
    EXPECT_EQ(call(wrongKey, "GET", "/v1/me/state").status, -1);
}

// Each case spoils one part of an otherwise valid call, so the error tells which check refused it.
TEST_F(SignedCallsTest, RefusedCalls)
{
    struct Case {
        const char* name;
        SignedCallOptions options;
        int status;
        const char* error;
    };
    const std::int64_t now = clock.unixSeconds();
    // A timestamp of -5 is also far outside the window, yet the expected error is a bad signature:
    // the form of the value is checked before its age.
    const Case cases[] = {
        {"altered signature", {.corruptSignature = true}, 401, "bad signature"},
        {"signature over another path", {.signedPath = "/v1/me/notices"}, 401, "bad signature"},
        {"signature over another body", {.signedBody = "{}"}, 401, "bad signature"},
        {"nonce not 32 hex digits", {.nonce = "ABCDEF"}, 401, "bad signature"},
        {"timestamp not decimal", {.timestamp = -5}, 401, "bad signature"},
        {"301 s behind", {.timestamp = now - 301}, 401, "stale request"},
        {"301 s ahead", {.timestamp = now + 301}, 401, "stale request"},
        {"unknown token", {.token = "not-a-token"}, 401, "invalid token"},
        {"no device header", {.omitDevice = true}, 401, "device mismatch"},
        {"another device", {.device = "other-device"}, 401, "device mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult answer = call(session, "POST", "/v1/me/diagnostics", R"({"kind":"download"})", c.options);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json(), Json({{"error", c.error}}));
    }
    // The window's edges are inside it.
    EXPECT_EQ(call(session, "GET", "/v1/me/state", "", {.timestamp = now - 300}).status, 200);
    EXPECT_EQ(call(session, "GET", "/v1/me/state", "", {.timestamp = now + 300}).status, 200);
}

TEST_F(SignedCallsTest, ARepeatedNonceIsRefusedWhileItsRequestCouldStillBeFresh)
{
    // 16 random bytes give 32 hex digits, the form a nonce must have; any other length would be
    // refused as a bad signature.
    const std::string nonce = crypto::randomHex(16);
    EXPECT_EQ(call(session, "GET", "/v1/me/state", "", {.nonce = nonce}).status, 200);
    // The clock has not moved and the call is signed properly again, so only the reused nonce can
    // refuse it.
    const HttpResult replay = call(session, "GET", "/v1/me/state", "", {.nonce = nonce});
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.json(), Json({{"error", "replayed request"}}));
    // The same request sent again later is stale, whatever the cache holds.
    const std::int64_t sentAt = clock.unixSeconds();
    // The request keeps sentAt while the clock reads sentAt + 301, one second past the 300 s
    // window, so its age decides the error although the nonce was used before.
    clock.advance(seconds(301));
    EXPECT_EQ(call(session, "GET", "/v1/me/state", "", {.timestamp = sentAt, .nonce = nonce}).json(),
              Json({{"error", "stale request"}}));
}

TEST_F(SignedCallsTest, AnEmptyDeviceFingerprintIsADeviceToo)
{
    // A PC whose identifiers cannot be read sends the header empty; on the wire an
    // empty header and none are the same.
    const TestSession blank = signIn("tester@example.com", "");
    EXPECT_EQ(call(blank, "GET", "/v1/me/state").status, 200);
    EXPECT_EQ(call(blank, "GET", "/v1/me/state", "", {.omitDevice = true}).status, 200);
    // An empty fingerprint is still compared and does not match every device.
    EXPECT_EQ(call(blank, "GET", "/v1/me/state", "", {.device = "x"}).json(), Json({{"error", "device mismatch"}}));
}

TEST_F(SignedCallsTest, AccessTokensLastAnHour)
{
    // The hour's end is exclusive: the token works at 3599 s and is refused at 3600 s. call()
    // stamps each request with the moved clock, so the refusal comes from the token's age and not
    // from the time window.
    clock.advance(seconds(3599));
    EXPECT_EQ(call(session, "GET", "/v1/me/state").status, 200);
    clock.advance(seconds(1));
    EXPECT_EQ(call(session, "GET", "/v1/me/state").json(), Json({{"error", "invalid token"}}));
}

TEST_F(SignedCallsTest, AfterARestartTheSessionHoldsAndTheRefreshTokenRenewsIt)
{
    restartService();
    EXPECT_EQ(call(session, "GET", "/v1/me/state").status, 200);
    const HttpResult renewed = client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true);
    ASSERT_EQ(renewed.status, 200);
    // A renewal replaces the access token and both keys together, so all three must be taken over
    // before the next call; the encryption key arrives in base64 and is used decoded.
    TestSession fresh = session;
    fresh.accessToken = renewed.json()["accessToken"];
    fresh.signingKey = renewed.json()["signingKey"];
    fresh.encryptionKey = crypto::unbase64(renewed.json()["encryptionKey"]).value();
    EXPECT_EQ(call(fresh, "GET", "/v1/me/state").status, 200);
}

TEST_F(SignedCallsTest, AnswersCarryTheServiceTimeInTheDateHeader)
{
    // 400 days put the service's clock far from the real one, so a header made from system time
    // would fail. The access token has expired by then, which does not matter: only the header is
    // checked, and a refusal carries it too.
    clock.advance(std::chrono::hours(24 * 400));
    const HttpResult answer = call(session, "GET", "/v1/me/state");
    std::tm parsed{};
    ASSERT_NE(strptime(answer.headers.at("date").c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed), nullptr);
    // timegm reads the parsed fields as UTC, as the header gives them; mktime would shift them by
    // the local time zone.
    EXPECT_NEAR(double(timegm(&parsed)), double(clock.unixSeconds()), 2.0);
}

} // namespace
} // namespace cvn::test
