/*
 * Gives each test a running service on its own copy of a demo data folder that is seeded once per
 * process. SetUp() copies that folder, then start() opens a service and a client on the copy;
 * restartService() starts again on the same data. The test clock begins at the moment of seeding.
 */
#include "service_fixture.h"

#include <sstream>

#include "service/admin.h"
#include "service/storage/sqlite_database.h"

namespace cvn::test {
namespace {

struct SeededFolder {
    service::TimePoint seededAt = std::chrono::system_clock::now();
    TempDir dir;

    SeededFolder()
    {
        ManualServiceClock clock(seededAt);
        service::ServiceOptions options;
        options.dataDir = dir / "data";
        options.demo = true;
        options.clock = &clock;
        // Constructing the service is enough to seed the folder. It is destroyed at the closing
        // brace, before the clock it points to and before a test copies the folder.
        service::LauncherService seeding(options);
    }
};

const SeededFolder& seededFolder()
{
    static const SeededFolder folder;
    return folder;
}

} // namespace

ServiceTest::ServiceTest() : clock(seededFolder().seededAt) {}

void ServiceTest::SetUp()
{
    std::filesystem::copy(seededFolder().dir / "data", dataDir(), std::filesystem::copy_options::recursive);
    start();
}

void ServiceTest::TearDown() { m_service.reset(); }

void ServiceTest::start()
{
    service::ServiceOptions options;
    options.dataDir = dataDir();
    options.demo = true;
    options.clock = &clock;
    m_service = std::make_unique<service::LauncherService>(options);
    endpoints = m_service->start();
    m_client = std::make_unique<TestClient>(endpoints.serviceBase, endpoints.caFile);
}

std::string ServiceTest::currentBuildOf(const std::string& game)
{
    service::SqliteDatabase db(dataDir() / "service.db");
    auto guard = db.lock();
    auto row = db.query("SELECT build_id FROM games WHERE id = ?1", game);
    EXPECT_TRUE(row.step()) << game;
    return row.optionalText(0).value_or("");
}

void ServiceTest::restartService()
{
    // The old service must go first: the assignment in start() builds the new one before
    // destroying the old, so both would hold one data folder.
    m_service.reset();
    start();
}

int ServiceTest::admin(std::vector<std::string> arguments, const std::string& input, std::string* output)
{
    arguments.insert(arguments.begin(), {"--data", dataDir().string()});
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = service::runAdmin(arguments, in, out, err, clock);
    // Standard output comes first, then the errors, whatever order they were written in.
    if (output)
        *output = out.str() + err.str();
    return code;
}

TestSession signInAs(const TestClient& client, const std::string& email, const std::string& device)
{
    const HttpResult answer = client.auth("/v1/auth/login", Json{{"email", email}, {"password", kDemoPassword}}, true, device);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const Json session = answer.json();
    TestSession out;
    // value() throws on anything but an object, so a body of another kind answers an empty session
    // instead.
    if (!session.is_object())
        return out;
    out.accessToken = session.value("accessToken", "");
    out.signingKey = session.value("signingKey", "");
    out.encryptionKey = crypto::unbase64(session.value("encryptionKey", "")).value_or("");
    out.refreshToken = session.value("refreshToken", "");
    out.device = device;
    return out;
}

} // namespace cvn::test
