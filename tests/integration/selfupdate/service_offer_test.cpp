// The reference service's own signed offer end to end: `cvn-service admin
// offer-launcher` names an installer that the in-process TLS server hosts; the
// launcher verifies the service's signature with the key the service publishes,
// downloads the installer and hands over to it.
#include "core/files.h"
#include "selfupdate_fixture.h"
#include "support/service_process.h"

#include <fstream>

namespace cvn::test {
namespace {

#ifndef _WIN32

// Both authorities in one file: the service's and the installer host's.
std::filesystem::path joinedAuthorities(const TempDir& dir, const std::string& first, const std::string& second)
{
    const std::filesystem::path joined = dir / "authorities.pem";
    writeFileAtomically(joined, readWholeFile(first).value_or("") + readWholeFile(second).value_or(""));
    return joined;
}

TEST(ServiceOffer, TheServicesSignedInstallerIsVerifiedDownloadedAndStarted)
{
    ServiceProcess service(CVN_SERVICE_BIN);
    ASSERT_TRUE(service.running());
    TlsTestServer host;
    TempDir folders;
    // The arguments appear whole: written aside, then renamed (the test waits for the name).
    const std::string args = (folders / "args").string();
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args + ".tmp' && mv '" + args + ".tmp' '" + args + "'\n";
    host.route("GET", "/setup-1.2.0", CannedResponse{200, {}, script, "application/octet-stream"});
    ASSERT_TRUE(service.admin({"offer-launcher", "--version", "1.2.0", "--mandatory", "--installer-url",
                               QString::fromStdString(host.baseUrl() + "/setup-1.2.0"), "--sha256",
                               QString::fromStdString(sha256HexOf(script)), "--size",
                               QString::number(script.size())}));

    ManualClock manual(kTestNow);
    ScopedClock scoped(manual);
    const std::string authorities = joinedAuthorities(folders, service.caFile(), host.caFile().string()).string();
    ApiClientConfig api;
    api.serviceBase = service.serviceBase();
    api.http.caFile = authorities;
    ApiClient client(api);
    SelfUpdaterConfig config;
    config.runningVersion = "1.0.15";
    config.publicKey = service.publicKey();
    config.dataFolder = folders / "data";
    config.temporaryFolder = folders / "tmp";
    config.runningExecutable = "/opt/halvora/cvn_launcher";
    config.downloadHttp.caFile = authorities;
    int ends = 0;
    config.endProcess = [&] { ++ends; };
    SelfUpdater updater(client, config);

    auto checked = runTask(updater.checkForUpdate());
    ASSERT_TRUE(checked.value);
    EXPECT_EQ(checked.value->status, UpdateStatus::updateAvailable);
    EXPECT_TRUE(checked.value->mandatory);
    ASSERT_TRUE(checked.value->installer);

    // The same offer under another key has no installer.
    SelfUpdaterConfig otherKey = config;
    otherKey.publicKey = OfferSigner().publicKeyBase64();
    SelfUpdater stranger(client, otherKey);
    auto unverified = runTask(stranger.checkForUpdate());
    ASSERT_TRUE(unverified.value);
    EXPECT_FALSE(unverified.value->installer);

    auto update = startTask(updater.updateNow(*checked.value, UpdateScreen{}));
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(folders / "args") && manual.nextDelay() == 300ms; }));
    manual.advance(300ms);
    ASSERT_TRUE(pumpUntil([&] { return update->done; }));
    EXPECT_EQ(ends, 1);
    EXPECT_NE(readWholeFile(folders / "args").value_or("").find("/VERYSILENT\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folders / "data" / "self_update.json"));
}

#endif

} // namespace
} // namespace cvn::test
