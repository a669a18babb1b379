// The update check against a service on loopback: up to date, optional, mandatory,
// an installer whose signature fails, and every way of being offline.
#include "core/debug_log.h"
#include "selfupdate_fixture.h"

namespace cvn::test {
namespace {

class UpdateCheckTest : public SelfUpdateTest {
protected:
    // A task that did not finish fails the expectation and yields a default UpdateOffer, so a
    // caller's own checks still run instead of reading an empty optional.
    UpdateOffer check()
    {
        auto outcome = runTask(updater->checkForUpdate());
        EXPECT_TRUE(outcome.done);
        return outcome.value.value_or(UpdateOffer{});
    }
};

TEST_F(UpdateCheckTest, ReadsTheOfferAndVerifiesItsInstaller)
{
    const InstallerInfo installer{"https://cdn.example.com/setup-1.1.0.exe", std::string(64, 'c'), 5242880};
    // The size travels as text in the answer, "5242880", and has to come back as the number
    // 5242880 in the installer above.
    const InstallerParts parts{installer.url, installer.sha256, "5242880"};
    // This signer is not the fixture's, so its answer has the same form as the mandatory one and
    // differs only in the key that signed it.
    OfferSigner stranger;
    struct Case {
        const char* what;
        std::string answer;
        UpdateStatus status;
        bool mandatory;
        bool hasInstaller;
    };
    // A signature that fails costs the offer only its installer: the status stays updateAvailable
    // and mandatory stays true. An answer without a version is no offer at all and counts as
    // offline.
    const Case cases[] = {
        {"up to date", R"({"version":"1.0.15"})", UpdateStatus::upToDate, false, false},
        {"optional", offerAnswer(signer, "1.1.0", false, parts), UpdateStatus::updateAvailable, false, true},
        {"mandatory", offerAnswer(signer, "1.1.0", true, parts), UpdateStatus::updateAvailable, true, true},
        {"signed by another key", offerAnswer(stranger, "1.1.0", true, parts), UpdateStatus::updateAvailable, true,
         false},
        {"no installer", offerAnswer(signer, "1.1.0", true, std::nullopt), UpdateStatus::updateAvailable, true, false},
        {"no version", R"({"url":"https://example.com"})", UpdateStatus::offline, false, false},
    };
    for (const Case& c : cases) {
        // Each case sets the same route again, so the newest answer has to replace the one before
        // it.
        server.route("GET", "/v1/launcher", CannedResponse{200, {}, c.answer});
        const UpdateOffer offer = check();
        EXPECT_EQ(offer.status, c.status) << c.what;
        EXPECT_EQ(offer.mandatory, c.mandatory) << c.what;
        EXPECT_EQ(offer.installer.has_value(), c.hasInstaller) << c.what;
        if (c.hasInstaller) {
            EXPECT_EQ(*offer.installer, installer) << c.what;
        }
    }
    // The check has to work without an account, so its request carries neither a token nor the
    // device header.
    const RecordedRequest request = server.requests().back();
    EXPECT_EQ(request.path, "/v1/launcher");
    EXPECT_FALSE(request.header("authorization"));
    EXPECT_FALSE(request.header("X-Device-Fp"));
}

// The package manager owns the files: the offer tells of the version and the page,
// and no installer is ever downloaded.
TEST_F(UpdateCheckTest, APackageManagedLauncherIsOnlyToldOfTheNewVersion)
{
    // The updater has to be replaced before check() uses it. The offer below is signed with the
    // right key, so a missing installer can come only from this flag and not from a failed
    // signature.
    makeUpdater(true);
    const InstallerParts parts{"https://cdn.example.com/setup-1.1.0.run", std::string(64, 'c'), "5242880"};
    server.route("GET", "/v1/launcher", CannedResponse{200, {}, offerAnswer(signer, "1.1.0", true, parts, "https://example.com/get")});
    const UpdateOffer offer = check();
    EXPECT_EQ(offer.status, UpdateStatus::updateAvailable);
    EXPECT_EQ(offer.version, "1.1.0");
    EXPECT_EQ(offer.url, "https://example.com/get");
    EXPECT_TRUE(offer.mandatory);
    EXPECT_FALSE(offer.installer);
}

TEST_F(UpdateCheckTest, NotesTheServiceClock)
{
    server.route("GET", "/v1/launcher",
                 CannedResponse{200, {{"date", "Wed, 16 Dec 2026 06:00:10 GMT"}}, R"({"version":"1.0.15"})"});
    check();
    // The service's date ends in 06:00:10, so an offset of ten seconds means the fixture's clock
    // stands at 06:00:00.
    EXPECT_EQ(m_api->clockOffset(), std::chrono::microseconds(10'000'000));
}

TEST_F(UpdateCheckTest, AnyTroubleIsOffline)
{
    std::vector<std::string> debugLines;
    setDebugSink([&](std::string_view line) { debugLines.emplace_back(line); });
    // The body alone would announce version 9.9; the status has to be judged first.
    server.route("GET", "/v1/launcher", CannedResponse{503, {}, R"({"version":"9.9"})"});
    EXPECT_EQ(check().status, UpdateStatus::offline);
    // The sink writes into a local vector by reference, so it is taken out before the later checks
    // can add lines and before the vector goes away.
    setDebugSink({});
    EXPECT_EQ(debugLines, std::vector<std::string>{"update check: status 503"});
    // These two bytes are not valid UTF-8, so even an answer with status 200 can fail at parsing.
    server.route("GET", "/v1/launcher", CannedResponse{200, {}, "\xff\xfe"});
    EXPECT_EQ(check().status, UpdateStatus::offline);

    // A service that never answers: the 3-second head limit ends the check.
    server.stallBeforeHead("GET", "/v1/launcher");
    auto stalled = startTask(updater->checkForUpdate());
    // The two checks above made one request each, so a count of 3 means the stalled one has
    // arrived. Only then may the clock move.
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount("/v1/launcher") == 3; }));
    manual.advance(3s);
    manual.advance(3s);
    ASSERT_TRUE(pumpUntil([&] { return stalled->done; }));
    EXPECT_EQ(stalled->value->status, UpdateStatus::offline);
    // Releasing earlier could let an answer in before the limit had ended the check.
    server.release();
}

TEST_F(UpdateCheckTest, AnUnreachableServiceIsOffline)
{
    ApiClientConfig closed;
    // Nothing normally listens on port 1 of loopback, so the connection itself fails and no HTTP
    // status ever arrives.
    closed.serviceBase = "https://127.0.0.1:1";
    ApiClient api(closed);
    SelfUpdater offline(api, updater->config());
    auto outcome = runTask(offline.checkForUpdate());
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.value->status, UpdateStatus::offline);
}

} // namespace
} // namespace cvn::test
