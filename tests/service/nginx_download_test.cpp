// The download tree served by nginx with the configuration the builds documentation
// gives, while cvn-service announces nginx as its download base: every file of the
// demo builds, fetched by ranges from nginx, matches the manifest the service signs.
#include <ctime>

#include "manifest_download.h"
#include "process_runner.h"
#include "service_fixture.h"
#include "support/nginx_process.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

struct StoppedAtEnd {
    pid_t pid;
    ~StoppedAtEnd() { stopProcess(pid); }
};

TEST(NginxDownloadTest, DemoBuildsDownloadThroughNginx)
{
    TempDir dir;
    const fs::path data = dir / "service-data";
    const int nginxPort = NginxProcess::freeLoopbackPort();
    const std::string downloadBase = "https://127.0.0.1:" + std::to_string(nginxPort) + "/downloads";
    const StoppedAtEnd service{startProcess(CVN_SERVICE_BINARY, {"--data", data.string(), "--listen", "127.0.0.1:0", "--demo",
                                                                 "--demo-size", "small", "--quiet", "--download-base",
                                                                 downloadBase})};
    const Json description = waitForServiceJson(data);
    ASSERT_TRUE(description.is_object());
    ASSERT_EQ(description["downloadBase"], downloadBase);

    // nginx presents the certificate the service made for 127.0.0.1, so one CA file
    // covers both servers, as it does for a launcher.
    const NginxProcess nginx(NginxProcess::documentedConfig(CVN_SOURCE_DIR "/docs/BUILDS.md"),
                             {data / "content", data / "server.pem", data / "server.key", nginxPort});
    ASSERT_TRUE(nginx.running()) << nginx.failure();
    const fs::path caFile = description["caFile"].get<std::string>();
    const TestClient api(description["serviceBase"], caFile);
    const TestClient downloads(nginx.base(), caFile);
    const std::string downloadPath = "/downloads/";

    const TestSession player = signInAs(api, "player@example.com");
    for (const char* game : {"emberfall", "skyreach", "iron-circuit"}) {
        const HttpResult answer =
            api.signedCall(player, "GET", "/v1/me/games/" + std::string(game) + "/manifest", std::time(nullptr));
        const Json manifest = signedManifestOf(answer, description["publicKey"]);
        ASSERT_TRUE(manifest.is_object()) << game << ": " << answer.status << " " << answer.body;
        EXPECT_EQ(filesNotMatching(downloads, downloadPath, manifest), std::vector<std::string>{}) << game;
    }

    // Single ranges and refusals are nginx's own; the launcher relies on both.
    const std::string readme = downloadPath + "emberfall/2.3.1/files/readme.txt";
    const HttpResult whole = downloads.get(readme);
    ASSERT_EQ(whole.status, 200);
    const std::string size = std::to_string(whole.body.size());
    HttpResult first = downloads.get(readme, {{"Range", "bytes=0-0"}});
    EXPECT_EQ(first.status, 206);
    EXPECT_EQ(first.headers["content-range"], "bytes 0-0/" + size);
    EXPECT_EQ(first.body, whole.body.substr(0, 1));
    HttpResult pastTheEnd = downloads.get(readme, {{"Range", "bytes=" + size + "-"}});
    EXPECT_EQ(pastTheEnd.status, 416);
    EXPECT_EQ(pastTheEnd.headers["content-range"], "bytes */" + size);
    // A path that climbs out of the tree finds nothing (service.json lies beside it).
    EXPECT_EQ(downloads.get(downloadPath + "%2e%2e/service.json").status, 404);
}

} // namespace
} // namespace cvn::test
