// Fetching a signed manifest through the API client from a TLS server on loopback:
// a manifest signed here with OpenSSL is accepted with its build id, a tampered
// signature is told apart from a malformed answer, and failures reach the player as
// the play-error mapping or the "Cannot launch" toast.
#include "core/json.h"
#include "install/manifest_fetch.h"
#include "install/manifest_verification.h"
#include "net/api_client.h"
#include "support/sealing_peer.h"
#include "support/task_runner.h"
#include "support/tls_test_server.h"
#include "unit/selfupdate/offer_signer.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Seals the answers in answer() and is also handed out, in base64, by the fake session; the two
// must match or the client could not open an answer.
const std::string kSessionKey(32, 'k');
// The signature and the build id are both taken over these exact bytes, so even a change of
// spacing gives a different id.
const std::string kManifest =
    R"({"slug":"nh","version":"2.0.0","totalBytes":2,"files":[{"path":"bin/game.exe","size":2,"sha256":"ab"}]})";
const std::string kPath = "/v1/me/games/night-harbor/manifest";

// Connects fetchManifest to a local server and a fake session, and records what the player would
// be shown. A test sets the answer with answer() or a plain route, runs fetch(), then looks at the
// outcome and at the recorded errors and toasts.
class ManifestFetchTest : public ::testing::Test {
protected:
    ManifestFetchTest()
    {
        // Stands in for a signed-in session: it passes fixed credentials to the call and counts
        // how often one was asked for.
        context.withSession = [this](SignedCall call) {
            ++sessionCalls;
            return call("tok-1", "signing-key", test::base64(kSessionKey));
        };
        context.publicKey = signer.publicKeyBase64();
        context.showPlayError = [this](const std::string& game, const std::string& code) {
            playErrors.push_back(game + ":" + code);
        };
        context.toastError = [this](const std::string& title, const std::string& message) {
            toasts.push_back(title + " / " + message);
        };
    }

    static ApiClientConfig config(const test::TlsTestServer& server)
    {
        ApiClientConfig out;
        out.serviceBase = server.baseUrl();
        out.http.caFile = server.caFile().string();
        return out;
    }

    // Wraps the manifest as the service does: the inner JSON is sealed with the session key and
    // sent as the "enc" field. The signature goes in as given, so a test can send one that is
    // wrong or malformed.
    void answer(const std::string& bytes, const std::string& signature)
    {
        const Json body = {{"manifest", test::base64(bytes)}, {"sig", signature}, {"version", "2.0.0"}};
        server.route("GET", kPath, {200, {}, dumpCompact(Json{{"enc", test::sealAnswer(kSessionKey, dumpCompact(body))}})});
    }

    // The outcome has two layers: the outer value is missing when the task threw, and the inner
    // one is empty when the fetch ended without a manifest but the failure was already dealt with.
    auto fetch(bool forLaunch = false, bool silent = false)
    {
        return test::runTask(fetchManifest(context, "night-harbor", forLaunch, silent));
    }

    test::TlsTestServer server;
    test::OfferSigner signer;
    ApiClient api{config(server)};
    // Refers to api, which is built from server's address, so the three must keep this order. The
    // empty callbacks are filled in by the constructor.
    ManifestFetchContext context{api, {}, {}, {}, {}};
    int sessionCalls = 0;
    std::vector<std::string> playErrors;
    std::vector<std::string> toasts;
};

TEST_F(ManifestFetchTest, ASignedManifestArrivesVerifiedWithItsBuildId)
{
    // The trailing newline must not spoil verification, and the signature is handed back with it,
    // unchanged.
    answer(kManifest, signer.signBase64(kManifest) + "\n");
    const auto outcome = fetch();
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    ASSERT_TRUE(*outcome.value);
    const FetchedManifest& fetched = **outcome.value;
    EXPECT_EQ(fetched.bytes, kManifest);
    EXPECT_EQ(fetched.buildId, test::sha256HexOf(kManifest));
    EXPECT_EQ(fetched.manifest.version, "2.0.0");
    EXPECT_EQ(fetched.signature, signer.signBase64(kManifest) + "\n");
    EXPECT_EQ(server.requestCount(kPath), 1u);
    EXPECT_EQ(sessionCalls, 1);
}

TEST_F(ManifestFetchTest, ATamperedSignatureIsAVerificationFailureAndABrokenAnswerIsNot)
{
    // Flipping one bit keeps the length, so the signature still decodes and fails only when it is
    // checked against the manifest.
    std::string tampered = *test::unbase64(signer.signBase64(kManifest));
    tampered[10] = static_cast<char>(tampered[10] ^ 1);
    answer(kManifest, test::base64(tampered));
    EXPECT_TRUE(fetch().errorAs<ManifestVerificationError>());

    // A well-formed signature over the right bytes, but from a signer whose public key is not the
    // one in the context.
    test::OfferSigner stranger;
    answer(kManifest, stranger.signBase64(kManifest));
    EXPECT_TRUE(fetch().errorAs<ManifestVerificationError>());

    // At 63 bytes the signature has the wrong length, which counts as a broken answer: an error,
    // but not a verification failure. None of the three cases shows the player anything; the error
    // goes to the caller.
    answer(kManifest, test::base64(std::string(63, 's')));
    const auto malformed = fetch();
    EXPECT_TRUE(malformed.error);
    EXPECT_FALSE(malformed.errorAs<ManifestVerificationError>());
    EXPECT_TRUE(playErrors.empty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ManifestFetchTest, FailuresReachThePlayerUnlessSilent)
{
    struct Row {
        const char* name;
        int status;
        std::string body;
        bool forLaunch;
        bool silent;
        std::vector<std::string> playErrors;
        std::vector<std::string> toasts;
    };
    const std::string cannotLaunch =
        "Cannot launch / Couldn't reach the server to check the game files. Try again in a moment.";
    // An error code in the body goes to the play-error callback; without one, only a launch shows
    // the toast. Silent suppresses both.
    const Row rows[] = {
        {"refused with a code", 403, R"({"error":"not_invited"})", true, false, {"night-harbor:not_invited"}, {}},
        {"refused, silent", 403, R"({"error":"not_invited"})", true, true, {}, {}},
        {"no code, for a launch", 500, "{}", true, false, {}, {cannotLaunch}},
        {"no code, for an install", 500, "{}", false, false, {}, {}},
        {"no code, silent launch", 500, "{}", true, true, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        playErrors.clear();
        toasts.clear();
        server.route("GET", kPath, {row.status, {}, row.body});
        const auto outcome = fetch(row.forLaunch, row.silent);
        // The refusal does not surface as an exception: the task returns normally with an empty
        // result.
        ASSERT_TRUE(outcome.value) << outcome.errorText();
        EXPECT_FALSE(*outcome.value);
        EXPECT_EQ(playErrors, row.playErrors);
        EXPECT_EQ(toasts, row.toasts);
    }
    // Nobody signed in: no request at all.
    context.withSession = [](SignedCall) -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; };
    // The rows above have already made requests to this path, so the count is compared with its
    // present value, not with zero.
    const std::size_t before = server.requestCount(kPath);
    const auto nobody = fetch();
    ASSERT_TRUE(nobody.value) << nobody.errorText();
    EXPECT_FALSE(*nobody.value);
    EXPECT_EQ(server.requestCount(kPath), before);
}

} // namespace
} // namespace cvn
