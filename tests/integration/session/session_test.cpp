/*
 * Runs sign-in, restore, renewal and sign-out through the real session manager, controller and
 * HTTP client against an in-process TLS server, with a token vault that can be told to fail. A
 * login or refresh answer passes through the client to the session manager, which updates the
 * controller and, for a remembered player, the vault; the tests check those two and the requests
 * the server saw. Routes have to be set before the call that uses them, and the stored-token read
 * has to be started before a restore. The last tests put the sign-in form on top and hold the
 * server's answer back to look at it while it is busy.
 */
#include "app/launcher_controller.h"
#include "app/session_manager.h"
#include "core/manual_clock.h"
#include "net/api_client.h"
#include "net/api_errors.h"
#include "ui/interface_context.h"
#include "ui/models/router.h"
#include "ui/models/sign_in_form.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/tls_test_server.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace cvn {
namespace {

// Serves as the answer to both login and refresh. The tests recognise its values: acc-1 and sig-1
// show that an answer was taken over, refresh-1 shows which refresh token was kept.
constexpr const char* kSession =
    R"({"accessToken":"acc-1","signingKey":"sig-1","encryptionKey":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",)"
    R"("displayName":"Demo Player","email":"player@example.com","refreshToken":"refresh-1"})";

// A vault the test can look into and make fail.
class TestVault final : public SecureTokenStore {
public:
    // Empty means no remembered token.
    std::optional<std::string> stored;
    // Number of reads still to fail; each failed read takes one off, then reads work again.
    int failingReads = 0;
    bool failWrites = false;
    bool noBackend = false;
    // Counts failed reads too, so a test can tell how many attempts were made.
    int reads = 0;

    // The second value separates a vault that could not be read from one that is merely empty:
    // both give no token, but only the first is worth another try.
    QCoro::Task<VaultRead> read() override
    {
        ++reads;
        if (failingReads > 0) {
            --failingReads;
            co_return VaultRead{std::nullopt, true};
        }
        co_return VaultRead{stored, false};
    }
    // A failed write leaves the earlier token in place.
    QCoro::Task<bool> write(std::string token) override
    {
        if (failWrites)
            co_return false;
        stored = token;
        co_return true;
    }
    QCoro::Task<bool> remove() override
    {
        stored.reset();
        co_return true;
    }
    // Independent of failWrites: a system without a vault is played by setting both, a vault that
    // breaks by setting failWrites alone.
    bool unavailable() const override { return noBackend; }
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest()
        : controller({}, InstallStore{}, dir.path())
        , api(config())
        , session(controller, api, vault)
    {
        // The sign-out tests call the controller alone and expect the vault and the logout request
        // to follow; that link rests on this call.
        session.install();
        server.route("GET", "/v1/pubkey", test::CannedResponse{404, {}, "{}"}); // fields go unsealed
        // No manual clock is installed here, so these pauses pass in real time; 1 ms keeps the
        // retry tests quick.
        session.timings.restorePauses[0] = 1ms;
        session.timings.restorePauses[1] = 1ms;
        session.timings.vaultReadPause = 1ms;
    }

    // Called from the constructor's initialiser list, so it may use only members declared before
    // api, such as server.
    ApiClientConfig config() const
    {
        ApiClientConfig c;
        c.serviceBase = server.baseUrl();
        c.http.caFile = server.caFile().string();
        return c;
    }

    // Pumps the event loop until the task ends and gives its result.
    template <typename T>
    T run(QCoro::Task<T>&& task)
    {
        return test::await(std::move(task));
    }

    // Declaration order matters: the server must exist before config() asks for its address, and
    // the session, which works on the controller, the client and the vault, is built last and
    // destroyed first.
    test::TlsTestServer server;
    test::TempDir dir;
    LauncherController controller;
    ApiClient api;
    TestVault vault;
    SessionManager session;
};

TEST_F(SessionTest, FieldMessagesStopBeforeAnyRequest)
{
    // An email of blanks counts as empty, and both fields are reported in one go.
    SignInOutcome outcome = run(session.signIn("   ", "", true));
    EXPECT_EQ(outcome.emailError, "Enter your email");
    EXPECT_EQ(outcome.passwordError, "Enter your password");
    EXPECT_FALSE(outcome.signedIn);
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(SessionTest, RefusalsGiveTheirTextsInOrder)
{
    struct Case {
        int status;
        const char* body;
        const char* text;
    };
    // Waits are rounded up to whole minutes: 60 seconds is a minute, 61 is 2 minutes, 600 is 10,
    // and a missing value reads as a minute. A 401 with an unreadable body falls back to the
    // credentials text. A 200 that lacks fields is treated like an unreachable server, so a
    // partial session is not accepted.
    const Case cases[] = {
        {401, R"({"error":"bad credentials"})", "Invalid email or password."},
        {401, R"({"error":"email unverified"})",
         "Confirm your email first: open the link we sent to your inbox, then sign in."},
        {401, "not json", "Invalid email or password."},
        {429, R"({"retryAfter":60})", "Too many attempts. Try again in a minute."},
        {429, R"({"retryAfter":61})", "Too many attempts. Try again in 2 minutes."},
        {429, R"({"retryAfter":600})", "Too many attempts. Try again in 10 minutes."},
        {429, R"({})", "Too many attempts. Try again in a minute."},
        {403, R"({"reason":"Cheating","until":null})", "This account has been suspended — Cheating · Permanent"},
        {403, R"({})", "This account has been suspended — Permanent"},
        {500, R"({})", "Can't reach the server. Check your connection and try again."},
        {200, R"({"accessToken":"a"})", "Can't reach the server. Check your connection and try again."},
    };
    for (const Case& c : cases) {
        server.route("POST", "/v1/auth/login", test::CannedResponse{c.status, {}, c.body});
        SignInOutcome outcome = run(session.signIn(" player@example.com ", "pw", true));
        EXPECT_EQ(outcome.errorText, c.text) << c.status << " " << c.body;
        EXPECT_FALSE(outcome.signedIn);
        EXPECT_FALSE(controller.user.signedIn);
    }
}

TEST_F(SessionTest, RememberedSignInStoresTheTokenAndFillsTheController)
{
    server.route("POST", "/v1/auth/login", test::CannedResponse{200, {}, kSession});
    SignInOutcome outcome = run(session.signIn(" player@example.com ", " pw ", true));
    ASSERT_TRUE(outcome.signedIn);
    EXPECT_EQ(vault.stored, "refresh-1");
    EXPECT_TRUE(controller.user.signedIn);
    EXPECT_EQ(controller.user.displayName, "Demo Player");
    EXPECT_EQ(controller.accessToken, "acc-1");
    EXPECT_EQ(controller.refreshToken, "refresh-1");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The login is the last request; one for the public key may come before it.
    const auto& login = requests.back();
    EXPECT_NE(login.body.find(R"("email":"player@example.com")"), std::string::npos) << "trimmed";
    EXPECT_NE(login.body.find(R"("password":" pw ")"), std::string::npos) << "as typed";
}

TEST_F(SessionTest, NotRememberedKeepsTheTokenInMemoryOnlyAndSignOutSendsNoLogout)
{
    server.route("POST", "/v1/auth/login", test::CannedResponse{200, {}, kSession});
    server.route("POST", "/v1/auth/logout", test::CannedResponse{200, {}, "{}"});
    ASSERT_TRUE(run(session.signIn("player@example.com", "pw", false)).signedIn);
    EXPECT_FALSE(vault.stored);
    EXPECT_EQ(controller.refreshToken, "refresh-1");
    controller.signOut();
    // The condition cannot become true, so this simply pumps for 300 ms and gives an unwanted
    // logout time to arrive.
    test::pumpUntil([&] { return false; }, 300ms);
    EXPECT_EQ(server.requestCount("/v1/auth/logout"), 0u);
    EXPECT_FALSE(controller.user.signedIn);
    EXPECT_EQ(controller.user.displayName, "Guest");
    EXPECT_FALSE(controller.accessToken);
}

TEST_F(SessionTest, SignOutWithARememberedTokenClearsTheVaultThenLogsOut)
{
    server.route("POST", "/v1/auth/login", test::CannedResponse{200, {}, kSession});
    server.route("POST", "/v1/auth/logout", test::CannedResponse{200, {}, "{}"});
    ASSERT_TRUE(run(session.signIn("player@example.com", "pw", true)).signedIn);
    controller.signOut();
    // Sign-out returns before its work is done, so the test waits for the request. The vault being
    // empty by then fits the order, vault first and logout second.
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount("/v1/auth/logout") == 1; }));
    EXPECT_FALSE(vault.stored);
    EXPECT_NE(server.requests().back().body.find("refresh-1"), std::string::npos);
}

TEST_F(SessionTest, VaultWithoutABackendSignsInForThisRunAndSaysSo)
{
    server.route("POST", "/v1/auth/login", test::CannedResponse{200, {}, kSession});
    vault.failWrites = true;
    vault.noBackend = true;
    SignInOutcome outcome = run(session.signIn("player@example.com", "pw", true));
    EXPECT_TRUE(outcome.signedIn);
    // The player still gets in, since the token can live in memory for this run; the note tells
    // them it will not be remembered.
    EXPECT_EQ(outcome.note, kRememberUnavailableText);
}

TEST_F(SessionTest, AFailedVaultWriteLeavesThePlayerSignedOutWithAMessage)
{
    server.route("POST", "/v1/auth/login", test::CannedResponse{200, {}, kSession});
    vault.failWrites = true;
    SignInOutcome outcome = run(session.signIn("player@example.com", "pw", true));
    // Here a backend exists but the write failed, so the login is not kept at all, although the
    // server accepted it.
    EXPECT_FALSE(outcome.signedIn);
    EXPECT_FALSE(outcome.errorText.empty());
    EXPECT_FALSE(controller.user.signedIn);
}

TEST_F(SessionTest, RestoreWithARefusedTokenDeletesItAndStaysSignedOut)
{
    vault.stored = "old-token";
    server.route("POST", "/v1/auth/refresh", test::CannedResponse{401, {}, R"({"error":"invalid token"})"});
    // Starts the vault read whose result the next two calls use.
    session.startStoredTokenRead();
    EXPECT_TRUE(run(session.hasStoredSession()));
    run(session.restoreSession());
    EXPECT_FALSE(vault.stored);
    EXPECT_FALSE(controller.user.signedIn);
    // A 401 is a final verdict on the token, so there is one request and no retry.
    EXPECT_EQ(server.requestCount("/v1/auth/refresh"), 1u);
}

TEST_F(SessionTest, RestoreWithoutAnAnswerTriesThreeTimesAndKeepsTheToken)
{
    vault.stored = "old-token";
    server.route("POST", "/v1/auth/refresh", test::CannedResponse{503, {}, "{}"});
    session.startStoredTokenRead();
    run(session.restoreSession());
    // A 503 says nothing about the token: three attempts with the two short pauses between them,
    // and the token stays for the next start.
    EXPECT_EQ(server.requestCount("/v1/auth/refresh"), 3u);
    EXPECT_EQ(vault.stored, "old-token");
    EXPECT_FALSE(controller.user.signedIn);
}

TEST_F(SessionTest, RestoreUsesTheStoredTokenAndDoesNotRewriteTheVault)
{
    vault.stored = "old-token";
    vault.failingReads = 2; // the start-up read tries three times
    server.route("POST", "/v1/auth/refresh", test::CannedResponse{200, {}, kSession});
    session.startStoredTokenRead();
    run(session.restoreSession());
    EXPECT_TRUE(controller.user.signedIn);
    // The answer carries refresh-1, yet the controller keeps the token that was stored, and the
    // vault is left as it was.
    EXPECT_EQ(controller.refreshToken, "old-token");
    EXPECT_EQ(vault.stored, "old-token");
    // Two failed reads and the one that worked.
    EXPECT_EQ(vault.reads, 3);
}

TEST_F(SessionTest, CallWithSessionRenewsARefusedTokenOnce)
{
    // The refresh token is the third argument and the access token the last; the call below
    // refuses exactly this access token.
    controller.completeSignIn("P", "enc", std::string("refresh-1"), "sig", "expired");
    server.route("POST", "/v1/auth/refresh", test::CannedResponse{200, {}, kSession});
    std::vector<std::string> tokensUsed;
    auto call = [&](const std::string& access, const std::string&, const std::string&)
        -> QCoro::Task<std::optional<std::string>> {
        tokensUsed.push_back(access);
        if (access == "expired")
            throw UnauthorizedError();
        co_return std::string("answer");
    };
    EXPECT_EQ(run(session.callWithSession(call)), "answer");
    // The call runs twice, first with the refused token and then with the one the refresh brought.
    EXPECT_EQ(tokensUsed, (std::vector<std::string>{"expired", "acc-1"}));
    EXPECT_EQ(controller.accessToken, "acc-1");
    EXPECT_EQ(controller.signingKey, "sig-1");

    auto alwaysRefused = [&](const std::string&, const std::string&, const std::string&)
        -> QCoro::Task<std::optional<std::string>> {
        throw UnauthorizedError();
        // Not reached, but the co_return makes the lambda a coroutine. The exception is then kept
        // in the task and thrown where it is awaited, as with a real request.
        co_return std::nullopt;
    };
    EXPECT_EQ(run(session.callWithSession(alwaysRefused)), std::nullopt) << "a second refusal answers none";
}

TEST_F(SessionTest, RefusedRenewalSignsOutAndBannedRenewalShowsTheBanOnce)
{
    int bansShown = 0;
    controller.hooks.showAccountBan = [&](const BanState&) { ++bansShown; };
    auto refused = [](const std::string&, const std::string&, const std::string&)
        -> QCoro::Task<std::optional<std::string>> {
        throw UnauthorizedError();
        co_return std::nullopt;
    };

    controller.completeSignIn("P", "enc", std::string("refresh-1"), "sig", "expired");
    // A 403 to the refresh means a ban, unlike the 401 further down, which means the token is no
    // longer accepted.
    server.route("POST", "/v1/auth/refresh",
                 test::CannedResponse{403, {}, R"({"reason":"Cheating","until":"2030-01-01T00:00:00Z"})"});
    EXPECT_EQ(run(session.callWithSession(refused)), std::nullopt);
    EXPECT_EQ(run(session.callWithSession(refused)), std::nullopt);
    // Both calls ran into the ban, but the player is told once.
    EXPECT_EQ(bansShown, 1);
    EXPECT_TRUE(controller.user.signedIn) << "a ban keeps the session until the player leaves";
    ASSERT_TRUE(controller.accountBan);
    EXPECT_EQ(controller.accountBan->reason, "Cheating");

    // The session from above is still there; the vault is filled so that its clearing can be seen.
    vault.stored = "refresh-1";
    server.route("POST", "/v1/auth/refresh", test::CannedResponse{401, {}, R"({"error":"revoked"})"});
    EXPECT_EQ(run(session.callWithSession(refused)), std::nullopt);
    EXPECT_FALSE(controller.user.signedIn);
    EXPECT_FALSE(vault.stored);
}

TEST_F(SessionTest, ARenewalFinishingAfterSignOutDoesNotSignBackIn)
{
    controller.completeSignIn("P", "enc", std::string("refresh-1"), "sig", "expired");
    // The renewal succeeds, but only after the player has signed out.
    std::atomic<bool> signedOut{false};
    // The handler blocks on the server's side while the test goes on, so the flag is atomic and
    // the refresh answer is held until after the sign-out.
    server.route("POST", "/v1/auth/refresh", [&](const test::RecordedRequest&) {
        while (!signedOut)
            std::this_thread::sleep_for(5ms);
        return test::CannedResponse{200, {}, kSession};
    });
    int calls = 0;
    auto call = [&](const std::string&, const std::string&, const std::string&)
        -> QCoro::Task<std::optional<std::string>> {
        ++calls;
        throw UnauthorizedError();
        co_return std::nullopt;
    };
    // The task starts running at once, up to its first wait, so the refresh goes out while the
    // test pumps.
    auto pending = session.callWithSession(call);
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount("/v1/auth/refresh") == 1; }));
    controller.signOut();
    // Set after signOut(), which fixes the order: the successful renewal reaches a session that
    // has already ended.
    signedOut = true;
    EXPECT_EQ(run(std::move(pending)), std::nullopt);
    // No second call with the new token: the renewal's result is dropped, so the old player's
    // request is not repeated.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(controller.accessToken);
}

TEST_F(SessionTest, CallWithoutASessionSendsNothing)
{
    int calls = 0;
    auto call = [&](const std::string&, const std::string&, const std::string&)
        -> QCoro::Task<std::optional<std::string>> {
        ++calls;
        co_return std::string("x");
    };
    // With no session the call is not made at all, so the caller's function need not deal with
    // missing tokens.
    EXPECT_EQ(run(session.callWithSession(call)), std::nullopt);
    EXPECT_EQ(calls, 0);
}

// The sign-in screen's form over the real session: what the player sees while a
// request runs and after it.
class SignInFormTest : public SessionTest {
protected:
    // The form reaches everything through the context, which holds plain pointers to members of
    // this fixture.
    SignInFormTest() : router(controller)
    {
        context.controller = &controller;
        context.session = &session;
        context.router = &router;
    }

    // Sets the fields through Qt properties, as the interface does. The form has no parent, so the
    // returned pointer is its sole owner.
    std::unique_ptr<SignInForm> filledForm(const char* password)
    {
        auto form = std::make_unique<SignInForm>(context, nullptr);
        form->setProperty("email", QStringLiteral("player@example.com"));
        form->setProperty("password", QString::fromLatin1(password));
        return form;
    }

    // The sign-in request waits on the server until release is set: the test looks at
    // the form while it is busy.
    void answerLoginOnRelease(int status, std::string body)
    {
        // The body is captured by value because the handler runs after this function has returned.
        server.route("POST", "/v1/auth/login", [this, status, body](const test::RecordedRequest&) {
            while (!release)
                std::this_thread::sleep_for(5ms);
            return test::CannedResponse{status, {}, body};
        });
    }

    Router router;
    InterfaceContext context;
    // Written by the test and read by the server's handler, hence atomic.
    std::atomic<bool> release{false};
};

TEST_F(SignInFormTest, TwoPressesSendOneRequestAndSuccessOpensTheLibrary)
{
    answerLoginOnRelease(200, kSession);
    auto form = filledForm("play-demo-1");
    form->submit();
    EXPECT_TRUE(form->busy());
    EXPECT_EQ(form->submitLabel(), "Signing in…");
    // The second press comes while the first request is under way and must be ignored.
    form->submit();
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount("/v1/auth/login") == 1; }));
    release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return !form->busy(); }));
    // Counted again after the form is idle, so a queued second request would show.
    EXPECT_EQ(server.requestCount("/v1/auth/login"), 1u);
    EXPECT_TRUE(controller.user.signedIn);
    EXPECT_EQ(router.location(), "/library");
}

TEST_F(SignInFormTest, StaleFieldMessagesGoWhenTheRequestStarts)
{
    answerLoginOnRelease(401, R"({"error":"invalid credentials"})");
    auto form = filledForm("");
    form->submit();
    // The release flag is still off: had the empty password led to a request, the form would stay
    // busy and this wait would fail.
    ASSERT_TRUE(test::pumpUntil([&] { return !form->busy(); }));
    EXPECT_EQ(form->passwordError(), "Enter your password");

    form->setProperty("password", QStringLiteral("wrong"));
    form->submit();
    EXPECT_TRUE(form->busy());
    // Checked while the answer is held back, so the message was cleared by the start of the
    // request and not by its result.
    EXPECT_EQ(form->passwordError(), "") << "the fixed field's message does not linger";
    release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return !form->busy(); }));
    EXPECT_EQ(form->formError(), "Invalid email or password.");
    EXPECT_FALSE(controller.user.signedIn);
}

TEST_F(SignInFormTest, LeavingTheScreenDuringTheRequestSignsNobodyIn)
{
    answerLoginOnRelease(200, kSession);
    auto form = filledForm("play-demo-1");
    form->submit();
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount("/v1/auth/login") == 1; }));
    // Destroys the form while its request is held at the server; the good answer that follows has
    // no screen to return to.
    form.reset();
    release = true;
    test::pumpEvents();
    // The form is gone, so the session itself is asked when the attempt is over; checking earlier
    // could miss a late sign-in.
    ASSERT_TRUE(test::pumpUntil([&] { return !session.signingIn(); }));
    EXPECT_FALSE(controller.user.signedIn);
    EXPECT_FALSE(vault.stored);
    EXPECT_EQ(router.location(), "/sign-in");
}

} // namespace
} // namespace cvn
