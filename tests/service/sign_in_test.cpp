// Sign-in, renewal and sign-out over real TLS: sealed and plain bodies, every refusal
// the launcher tells apart, the lock-out after repeated failures, and refresh tokens.
#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

#include "service_fixture.h"

namespace cvn::test {
namespace {

using std::chrono::seconds;

// Gives the tests a sign-in that returns the raw status and body, where the fixture's signIn
// expects success and returns a session.
class SignInTest : public ServiceTest {
protected:
    HttpResult login(const std::string& email, const std::string& password, bool sealed = true)
    {
        return client().auth("/v1/auth/login", Json{{"email", email}, {"password", password}}, sealed);
    }
};

TEST_F(SignInTest, SealedAndPlainSignInAnswerTheSessionMembers)
{
    for (const bool sealed : {true, false}) {
        SCOPED_TRACE(sealed ? "sealed" : "plain");
        // Spaces and capitals around the address are deliberate: the account must still be found,
        // and the answer carries the trimmed lower-case form checked below.
        const HttpResult answer = login(" Player@Example.com ", kDemoPassword, sealed);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const Json session = answer.json();
        for (const char* member : {"accessToken", "refreshToken", "signingKey", "encryptionKey", "displayName", "email"})
            EXPECT_TRUE(session.contains(member) && session[member].is_string()) << member;
        EXPECT_EQ(session["displayName"], "Demo Player");
        EXPECT_EQ(session["email"], "player@example.com");
        EXPECT_EQ(crypto::unbase64(session["encryptionKey"].get<std::string>()).value_or("").size(), 32u);
        // Sealed or plain, the caller sees the same members; no trace of the sealing may be left
        // among them.
        EXPECT_FALSE(session.contains("enc"));
    }
}

TEST_F(SignInTest, ASealedRequestIsAnsweredSealedOnly)
{
    const HttpResult key = client().get("/v1/pubkey");
    std::string bootstrapKey;
    // seal also hands out the key it made for this request; the service must seal its answer under
    // that same key.
    const Json envelope = crypto::seal(key.json()["publicKey"], Json{{"email", "player@example.com"}, {"password", kDemoPassword}}.dump(), &bootstrapKey);
    // Posts the envelope by hand so that the answer can be inspected before anything opens it.
    const HttpResult raw = client().post("/v1/auth/login", envelope.dump(), {{"X-Device-Fp", "d"}});
    ASSERT_EQ(raw.status, 200);
    const Json body = raw.json();
    EXPECT_EQ(body.size(), 1u);
    ASSERT_TRUE(crypto::openSealed(bootstrapKey, body).has_value());
    // Has the full 32 bytes, so opening fails because the key is a different one and not because
    // of its length.
    std::string otherKey(32, 'k');
    EXPECT_FALSE(crypto::openSealed(otherKey, body).has_value());
}

TEST_F(SignInTest, RefusalsCarryWhatTheLauncherTellsApart)
{
    // One refused sign-in with its exact answer; the whole body is compared, so an extra member
    // would fail too.
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        int status;
        Json body;
    };
    // The password decides before the state of the account: an unverified or banned account shows
    // its state only to the right password, and a wrong one gets the same answer as an unknown
    // address.
    const Case cases[] = {
        {"wrong password", "player@example.com", "play-demo-2", 401, Json{{"error", "invalid credentials"}}},
        {"unknown e-mail", "nobody@example.com", kDemoPassword, 401, Json{{"error", "invalid credentials"}}},
        {"unverified", "unverified@example.com", kDemoPassword, 401, Json{{"error", "email unverified"}}},
        {"unverified, wrong password", "unverified@example.com", "nope-nope", 401, Json{{"error", "invalid credentials"}}},
        {"banned", "banned@example.com", kDemoPassword, 403,
         Json{{"reason", "Cheating / third-party tools"}, {"until", "2030-01-01T00:00:00Z"}}},
        {"banned, wrong password", "banned@example.com", "nope-nope", 401, Json{{"error", "invalid credentials"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refusals go out plain even to a sealed request: the launcher reads them as they are.
        const HttpResult answer = login(c.email, c.password, true);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json(), c.body);
    }
}

TEST_F(SignInTest, FiveFailuresWithinTenMinutesLockTheEmailUntilTheOldestLeaves)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login("player@example.com", "wrong-password").status, 401);
        clock.advance(seconds(60));
    }
    // Failures at 0, 60, ..., 240 s; now 300 s: the first leaves the window at 600 s.
    HttpResult locked = login("player@example.com", kDemoPassword);
    EXPECT_EQ(locked.status, 429);
    // The wait runs until the oldest failure leaves the window: 600 - 300 = 300 s.
    EXPECT_EQ(locked.json(), Json({{"retryAfter", 300}}));

    // Locked attempts do not count, and other accounts are not affected.
    clock.advance(seconds(299));
    // Now at 599 s, so one second is left. The capitals show that the lock belongs to the
    // normalised address, not to its spelling.
    locked = login("PLAYER@example.com", kDemoPassword);
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.json()["retryAfter"], 1);
    EXPECT_EQ(login("tester@example.com", kDemoPassword).status, 200);

    clock.advance(seconds(1));
    // At exactly 600 s the first failure no longer counts and four remain, so the password is
    // checked again.
    EXPECT_EQ(login("player@example.com", kDemoPassword).status, 200);
}

TEST_F(SignInTest, FailuresSpreadBeyondTenMinutesNeverLock)
{
    // At 151 s apart, five failures span 4 * 151 = 604 s, more than the 600 s window, so at most
    // four ever count together, however many are made.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(login("player@example.com", "wrong-password").status, 401) << i;
        clock.advance(seconds(151));
    }
    EXPECT_EQ(login("player@example.com", kDemoPassword).status, 200);
}

TEST_F(SignInTest, ASuccessClearsEarlierFailures)
{
    // The clock stands still throughout this test, so nothing leaves the window by age; only the
    // success in between can clear it.
    for (int i = 0; i < 4; ++i)
        login("player@example.com", "wrong-password");
    EXPECT_EQ(login("player@example.com", kDemoPassword).status, 200);
    // Eight failures in one instant would lock the account if the first four still counted. Each
    // of these must be a 401, not a 429, and the last sign-in passes because just four stand.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(login("player@example.com", "wrong-password").status, 401);
    EXPECT_EQ(login("player@example.com", kDemoPassword).status, 200);
}

// Wrong passwords sent at the same moment: every one that is checked counts, and no
// more are checked than the lock-out allows, however many arrive together.
TEST_F(SignInTest, TheLockOutHoldsUnderConcurrentAttempts)
{
    // The attempts that reach the password check are those still missing to five, or all of them
    // when fewer arrive.
    struct Case {
        int earlierFailures;
        int atOnce;
        int checked; // answered 401; the others 429
    };
    // For example, after 3 failures 2 places are left and both attempts are checked; after 4, one
    // of the 8 is; from none, 5 of the 12 are and the other 7 get 429.
    const Case cases[] = {{3, 2, 2}, {4, 2, 1}, {4, 8, 1}, {0, 12, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlierFailures << " earlier failures, " << c.atOnce << " at once");
        for (int i = 0; i < c.earlierFailures; ++i)
            ASSERT_EQ(login("player@example.com", "wrong-password").status, 401);

        // Holds every thread until the last one has arrived, so that the requests go out as close
        // together as possible.
        std::latch start(c.atOnce);
        // Sized before the threads start and never resized; each thread writes only its own
        // element, so no lock is needed.
        std::vector<int> statuses(std::size_t(c.atOnce), 0);
        std::vector<std::thread> attempts;
        // The index is copied because the loop goes on changing it; the rest is captured by
        // reference, which holds because all threads are joined before those variables go out of
        // scope.
        for (int i = 0; i < c.atOnce; ++i)
            attempts.emplace_back([&, i] {
                start.arrive_and_wait();
                statuses[std::size_t(i)] = login("player@example.com", "wrong-password").status;
            });
        for (auto& attempt : attempts)
            attempt.join();
        // Only the counts are checked, since which of the attempts wins a place is left to chance.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), c.checked);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), c.atOnce - c.checked);

        // Five failures now stand: even the right password waits.
        EXPECT_EQ(login("player@example.com", kDemoPassword).status, 429);
        // Empties the window, and the success that follows clears what is left, so the next case
        // starts from zero failures.
        clock.advance(seconds(600));
        EXPECT_EQ(login("player@example.com", kDemoPassword).status, 200);
    }
}

TEST_F(SignInTest, RefreshIssuesANewSessionAndKeepsTheRefreshToken)
{
    const TestSession first = signIn("player@example.com");
    const HttpResult renewed = client().auth("/v1/auth/refresh", Json{{"refreshToken", first.refreshToken}}, true);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    const Json session = renewed.json();
    // Renewal does not hand out another refresh token; the caller has to keep the one it has.
    EXPECT_FALSE(session.contains("refreshToken"));
    EXPECT_NE(session["accessToken"], first.accessToken);
    EXPECT_EQ(session["displayName"], "Demo Player");

    // Starts as a copy to keep the refresh token and the device, then takes over all three new
    // secrets; a signed call needs them to come from the same session.
    TestSession second = first;
    second.accessToken = session["accessToken"];
    second.signingKey = session["signingKey"];
    // value throws when the text is not base64, which ends the test as a failure.
    second.encryptionKey = crypto::unbase64(session["encryptionKey"]).value();
    EXPECT_EQ(call(second, "GET", "/v1/me/state").status, 200);
    // The same refresh token renews again, as a restarted launcher does with its stored one.
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", first.refreshToken}}, false).status, 200);
}

TEST_F(SignInTest, RefreshRefusals)
{
    const TestSession session = signIn("player@example.com");
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", "made-up"}}, true).json(),
              Json({{"error", "invalid refresh token"}}));

    // The date is given without a time and comes back as midnight UTC of that day.
    ASSERT_EQ(admin({"ban", "--email", "player@example.com", "--reason", "Exploits", "--until", "2031-05-01"}), 0);
    const HttpResult banned = client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true);
    EXPECT_EQ(banned.status, 403);
    EXPECT_EQ(banned.json(), Json({{"reason", "Exploits"}, {"until", "2031-05-01T00:00:00Z"}}));
    // The ban blocked the refresh token without deleting it: once lifted, the very same token
    // renews again.
    ASSERT_EQ(admin({"unban", "--email", "player@example.com"}), 0);
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true).status, 200);
}

TEST_F(SignInTest, ARefreshTokenUnusedForThirtyDaysExpires)
{
    const TestSession session = signIn("player@example.com");
    // Each renewal starts the thirty days anew. The token is used on day 29, then again one second
    // short of 30 days later, almost 59 days after sign-in, and still works.
    clock.advance(std::chrono::hours(24 * 29));
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true).status, 200);
    clock.advance(std::chrono::hours(24 * 30) - seconds(1));
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true).status, 200);
    // A full 30 days without use is already too long; the limit itself is outside.
    clock.advance(std::chrono::hours(24 * 30));
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true).status, 401);
}

TEST_F(SignInTest, LogoutForgetsTheRefreshTokenAndEndsItsSessions)
{
    const TestSession session = signIn("player@example.com");
    // Same account and same device, but a sign-in of its own with separate tokens.
    const TestSession other = signIn("player@example.com");
    const HttpResult out = client().auth("/v1/auth/logout", Json{{"refreshToken", session.refreshToken}}, true);
    EXPECT_EQ(out.status, 200);
    // Signing out takes effect on both tokens: the refresh token no longer renews, and the access
    // token issued with it is refused before its hour is over.
    EXPECT_EQ(client().auth("/v1/auth/refresh", Json{{"refreshToken", session.refreshToken}}, true).status, 401);
    EXPECT_EQ(call(session, "GET", "/v1/me/state").json(), Json({{"error", "invalid token"}}));
    // Another sign-in of the same account is not touched.
    EXPECT_EQ(call(other, "GET", "/v1/me/state").status, 200);
    // Signing out again, or with an unknown token, is not an error.
    EXPECT_EQ(client().auth("/v1/auth/logout", Json{{"refreshToken", session.refreshToken}}, false).status, 200);
}

} // namespace
} // namespace cvn::test
