// cvn-service as its own process: it makes its data folder, keys and certificates,
// announces itself in service.json, serves, stops cleanly on SIGTERM, and keeps its
// keys and data across restarts.

#include <sys/stat.h>

#include "process_runner.h"
#include "support/temp_dir.h"
#include "test_client.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(ServiceProcessTest, StartsServesStopsAndKeepsItsKeys)
{
    TempDir dir;
    const fs::path data = dir / "service-data";
    pid_t pid = startProcess(CVN_SERVICE_BINARY, {"--data", data.string(), "--listen", "127.0.0.1:0", "--demo", "--quiet"});
    const Json first = waitForServiceJson(data);
    ASSERT_TRUE(first.is_object());
    for (const char* member : {"serviceBase", "downloadBase", "caFile", "publicKey"})
        EXPECT_TRUE(first.contains(member) && first[member].is_string()) << member;
    EXPECT_EQ(first["serviceBase"].get<std::string>().rfind("https://127.0.0.1:", 0), 0u);

    const TestClient client(first["serviceBase"], first["caFile"].get<std::string>());
    EXPECT_EQ(client.get("/v1/catalogue").json().size(), 4u);
    const std::string sealingKey = client.get("/v1/pubkey").json()["publicKey"];
    EXPECT_EQ(modeOf(data), 0700u);
    for (const char* secret : {"sealing.key", "signing.key", "ca.key", "server.key", "service.db"})
        EXPECT_EQ(modeOf(data / secret), 0600u) << secret;
    EXPECT_EQ(stopProcess(pid), 0);

    // Started again on the same folder, it keeps its keys and its data.
    fs::remove(data / "service.json");
    pid = startProcess(CVN_SERVICE_BINARY, {"--data", data.string(), "--demo", "--quiet"});
    const Json second = waitForServiceJson(data);
    ASSERT_TRUE(second.is_object());
    EXPECT_EQ(second["publicKey"], first["publicKey"]);
    const TestClient again(second["serviceBase"], second["caFile"].get<std::string>());
    EXPECT_EQ(again.get("/v1/pubkey").json()["publicKey"], sealingKey);
    EXPECT_EQ(again.get("/v1/catalogue").json().size(), 4u); // the demo is seeded once
    // A client that does not trust the service's CA gets no answer.
    const TestClient untrusting(second["serviceBase"], "/etc/ssl/certs/ca-certificates.crt");
    EXPECT_EQ(untrusting.get("/v1/catalogue").status, 0);
    EXPECT_EQ(stopProcess(pid), 0);
}

TEST(ServiceProcessTest, RefusesToListenBeyondLoopbackAndBadArguments)
{
    TempDir dir;
    EXPECT_EQ(runProcess(CVN_SERVICE_BINARY, {"--data", (dir / "d").string(), "--listen", "0.0.0.0:0"}).exitCode, 1);
    EXPECT_EQ(runProcess(CVN_SERVICE_BINARY, {"--data", (dir / "d").string(), "--listen", "127.0.0.1:http"}).exitCode, 2);
    EXPECT_EQ(runProcess(CVN_SERVICE_BINARY, {"--listen", "127.0.0.1:0"}).exitCode, 2);
    EXPECT_EQ(runProcess(CVN_SERVICE_BINARY, {"--data", (dir / "d").string(), "--demo", "--verbose"}).exitCode, 2);
}

} // namespace
} // namespace cvn::test
