#pragma once
// A SelfUpdater on a manual clock against an in-process TLS server that plays both
// the launcher service and the installer's host, in private temporary folders. The
// process end after a hand-over is only counted.

#include "core/manual_clock.h"
#include "net/api_client.h"
#include "selfupdate/self_updater.h"

#include "../../unit/selfupdate/offer_signer.h"
#include "support/event_loop.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace cvn::test {

using namespace std::chrono_literals;

// 2026-12-16 06:00:00 UTC.
inline const WallTime kTestNow = std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + std::chrono::hours(6);

// A task without a value as one that answers true when it ends (for runTask).
inline QCoro::Task<bool> ended(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

class SelfUpdateTest : public ::testing::Test {
protected:
    SelfUpdateTest()
    {
        ApiClientConfig api;
        api.serviceBase = server.baseUrl();
        api.http.caFile = server.caFile().string();
        m_api = std::make_unique<ApiClient>(api);
        makeUpdater();
    }

    // Builds the updater again (a launcher's next start).
    void makeUpdater(bool packageManaged = false)
    {
        SelfUpdaterConfig config;
        config.runningVersion = "1.0.15";
        config.publicKey = signer.publicKeyBase64();
        config.dataFolder = dataFolder.path();
        config.temporaryFolder = temporaryFolder.path();
        config.runningExecutable = "/opt/halvora/cvn_launcher";
        config.downloadHttp.caFile = server.caFile().string();
        config.endProcess = [this] { ++processEnds; };
        config.packageManaged = packageManaged;
        updater = std::make_unique<SelfUpdater>(*m_api, std::move(config));
    }

    std::filesystem::path updateFolder() const { return temporaryFolder.path() / "CorvaneGamesUpdate"; }
    std::filesystem::path recordFile() const { return dataFolder.path() / "self_update.json"; }

    // Serves bytes at path and answers the InstallerInfo that describes them (sha256
    // and size of published, which defaults to the bytes themselves).
    InstallerInfo serveInstaller(const std::string& path, const std::string& bytes,
                                 std::optional<std::string> published = std::nullopt)
    {
        server.route("GET", path, CannedResponse{200, {}, bytes, "application/octet-stream"});
        const std::string& described = published ? *published : bytes;
        return InstallerInfo{server.baseUrl() + path, sha256HexOf(described),
                             static_cast<std::int64_t>(described.size())};
    }

    // The offer answer for version with this installer, signed by the build's key.
    void offerInstaller(const std::string& version, bool mandatory, const InstallerInfo& installer)
    {
        server.route("GET", "/v1/launcher",
                     CannedResponse{200, {}, offerAnswer(signer, version, mandatory,
                                                         InstallerParts{installer.url, installer.sha256,
                                                                        std::to_string(installer.size)})});
    }

    TlsTestServer server;
    ManualClock manual{kTestNow};
    ScopedClock scoped{manual};
    OfferSigner signer;
    TempDir dataFolder;
    TempDir temporaryFolder;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SelfUpdater> updater;
    int processEnds = 0;
};

} // namespace cvn::test
