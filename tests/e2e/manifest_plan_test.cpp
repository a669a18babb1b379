// A build published with cvn-publish, end to end: the launcher signs in at the real
// service, fetches the game's manifest, verifies it with the service's public key and
// finds the catalogue's build id; a game folder laid out from the download server by
// plain range requests, then damaged in three ways, is planned and exactly the three
// damaged files are named for download. A manifest checked with another key is a
// verification failure, not an ordinary error, and so is a signature changed at the
// service.
#include "app/launcher_core.h"
#include "app/session_manager.h"
#include "install/file_checks.h"
#include "install/manifest_fetch.h"
#include "install/manifest_verification.h"

#include "support/event_loop.h"
#include "support/service_process.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace cvn {
namespace {

constexpr const char* kGame = "emberfall";
constexpr const char* kVersion = "9.0.0";
constexpr std::int64_t kRangeBytes = 64 * 1024;

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Bytes that differ from block to block, so a changed byte changes the hash.
std::string patternBytes(std::size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return out;
}

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(program, arguments);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One HTTPS range request with plain libcurl; the body, or none unless the answer is 206.
std::optional<std::string> fetchRange(const std::string& url, const std::string& caFile, std::int64_t from,
                                      std::int64_t to)
{
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string range = std::to_string(from) + "-" + std::to_string(to);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    long status = 0;
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 206)
        return std::nullopt;
    return body;
}

// One service for the whole program: the launcher reads its service address once.
class PublishedManifest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_service = new test::ServiceProcess(CVN_SERVICE_BIN);
        s_work = new test::TempDir;
        ASSERT_TRUE(s_service->running());
        publishBuild();
        QProcessEnvironment env;
        s_service->addTo(env);
        env.insert("CVN_VAULT_DIR", QString::fromStdString((s_work->path() / "vault").string()));
        for (const QString& key : env.keys())
            qputenv(key.toUtf8().constData(), env.value(key).toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        delete s_work;
    }

    // The publisher's way: a folder of files built and signed with the demo's publisher
    // key, then made the game's current build.
    static void publishBuild()
    {
        const fs::path source = s_work->path() / "source";
        writeFile(source / "game.exe", patternBytes(150'000, 1));
        writeFile(source / "data/pack.bin", patternBytes(700'000, 2));
        writeFile(source / "data/assets/a.dat", patternBytes(5'000, 3));
        writeFile(source / "data/assets/b.dat", patternBytes(90'000, 4));
        writeFile(source / "data/assets/c.dat", patternBytes(12'345, 5));
        writeFile(source / "readme.txt", "Emberfall 9.0.0\n");
        writeFile(source / "settings.ini", "[video]\nwidth=1280\n");
        const fs::path content = s_service->dataFolder() / "content";
        ASSERT_TRUE(runTool(CVN_PUBLISH_BIN,
                            {"build", "--game", kGame, "--version", kVersion, "--from",
                             QString::fromStdString(source.string()), "--out", QString::fromStdString(content.string()),
                             "--key", QString::fromStdString((s_service->dataFolder() / "demo-publisher").string()),
                             "--executable", "game.exe", "--state", "*.ini"}));
        ASSERT_TRUE(s_service->admin(
            {"publish", "--game", kGame, "--build", QString::fromStdString((content / kGame / kVersion).string())}));
    }

    void signIn()
    {
        const auto outcome = test::runTask(core.session().signIn("player@example.com", "play-demo-1", false), 30s);
        ASSERT_TRUE(outcome.value && outcome.value->signedIn) << outcome.errorText();
    }

    ManifestFetchContext fetchContext(std::string publicKey)
    {
        return {core.api(),
                [this](SignedCall call) { return core.session().callWithSession(std::move(call)); },
                std::move(publicKey),
                [this](const std::string& game, const std::string& code) { playErrors.push_back(game + ":" + code); },
                [this](const std::string& title, const std::string& text) { toasts.push_back(title + ": " + text); }};
    }

    // The catalogue's build id for the game, once the sign-in's refresh has brought it.
    std::optional<std::string> catalogueBuildId()
    {
        std::optional<std::string> found;
        test::pumpUntil(
            [&] {
                for (const GameRecord& game : core.controller().games)
                    if (game.id == kGame && game.buildId)
                        found = game.buildId;
                return found.has_value();
            },
            30s);
        return found;
    }

    // Every manifest file fetched in ranges from the download server into folder.
    void downloadAll(const Manifest& manifest, const fs::path& folder)
    {
        for (const ManifestFile& file : manifest.files) {
            const std::string url = s_service->downloadBase() + "/" + kGame + "/" + file.src.value_or(kVersion) +
                                    "/files/" + file.path;
            std::string bytes;
            for (std::int64_t from = 0; from < file.size; from += kRangeBytes) {
                const auto piece =
                    fetchRange(url, s_service->caFile(), from, std::min(from + kRangeBytes, file.size) - 1);
                ASSERT_TRUE(piece) << url << " at " << from;
                bytes += *piece;
            }
            ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), file.size) << file.path;
            writeFile(folder / file.path, bytes);
        }
    }

    // Changes the first character of the current build's stored signature (still base64).
    static void tamperStoredSignature()
    {
        sqlite3* db = nullptr;
        const std::string file = (s_service->dataFolder() / "service.db").string();
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        const char* sql = "UPDATE builds SET signature = (CASE substr(signature, 1, 1) WHEN 'A' THEN 'B' ELSE 'A' END)"
                          " || substr(signature, 2) WHERE game_id = ?1 AND version = ?2";
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, kGame, -1, SQLITE_STATIC);
        sqlite3_bind_text(statement, 2, kVersion, -1, SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }

    ~PublishedManifest() override
    {
        LauncherController& c = core.controller();
        c.accessToken.reset(); // no further feed rounds
        c.feedTimer.cancel();
        c.countsTimer.cancel();
    }

    static test::ServiceProcess* s_service;
    static test::TempDir* s_work;
    // A core lives for the whole program, as in the launcher (work it started may still
    // be under way when a test ends).
    LauncherCore& core = *new LauncherCore;
    std::vector<std::string> playErrors;
    std::vector<std::string> toasts;
};

test::ServiceProcess* PublishedManifest::s_service = nullptr;
test::TempDir* PublishedManifest::s_work = nullptr;

TEST_F(PublishedManifest, IsFetchedVerifiedAndPlannedAgainstAPartlyInstalledFolder)
{
    signIn();
    auto context = fetchContext(s_service->publicKey());
    const auto outcome = test::runTask(fetchManifest(context, kGame), 30s);
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    ASSERT_TRUE(*outcome.value) << "no manifest";
    const FetchedManifest& fetched = **outcome.value;

    EXPECT_NO_THROW(verifyAndParse(fetched.bytes, fetched.signature, s_service->publicKey()));
    EXPECT_EQ(fetched.manifest.version, kVersion);
    EXPECT_EQ(fetched.manifest.files.size(), 7u);
    EXPECT_EQ(catalogueBuildId(), fetched.buildId);
    EXPECT_TRUE(playErrors.empty());
    EXPECT_TRUE(toasts.empty());

    const fs::path folder = s_work->path() / "games" / kGame;
    downloadAll(fetched.manifest, folder);
    ASSERT_FALSE(HasFailure());

    // Everything in place: nothing to fetch, the state file kept.
    const PlanResult whole = checkRecord(fetched.manifest, std::nullopt, folder.string());
    EXPECT_TRUE(whole.toDownload.empty());
    EXPECT_EQ(whole.keep, std::set<std::string>{"settings.ini"});

    fs::remove(folder / "data/assets/b.dat");
    std::string pack = readFile(folder / "data/pack.bin");
    pack[pack.size() / 2] = static_cast<char>(pack[pack.size() / 2] ^ 0x20);
    writeFile(folder / "data/pack.bin", pack);
    fs::resize_file(folder / "game.exe", 100'000);
    writeFile(folder / "settings.ini", "[video]\nwidth=1920\n"); // the player's own settings

    const PlanResult plan = checkRecord(fetched.manifest, std::nullopt, folder.string());
    EXPECT_EQ(std::set<std::string>(plan.toDownload.begin(), plan.toDownload.end()),
              (std::set<std::string>{"data/assets/b.dat", "data/pack.bin", "game.exe"}));
    EXPECT_EQ(plan.keep, std::set<std::string>{"settings.ini"});
    std::set<std::string> verified;
    for (const auto& [path, entry] : plan.verified)
        verified.insert(path);
    EXPECT_EQ(verified, (std::set<std::string>{"data/assets/a.dat", "data/assets/c.dat", "readme.txt", "settings.ini"}));
}

// One answer checked with another publisher's key; then the service's own key with
// the stored signature changed in one character, as a tampered answer would arrive.
TEST_F(PublishedManifest, ASignatureThatDoesNotVerifyIsAVerificationFailure)
{
    const fs::path strangerKeys = s_work->path() / "stranger";
    ASSERT_TRUE(runTool(CVN_PUBLISH_BIN, {"keygen", "--out", QString::fromStdString(strangerKeys.string())}));
    std::string strangerKey = readFile(strangerKeys / "publisher.pub");
    strangerKey.erase(std::remove_if(strangerKey.begin(), strangerKey.end(), ::isspace), strangerKey.end());
    ASSERT_NE(strangerKey, s_service->publicKey());

    signIn();
    auto stranger = fetchContext(strangerKey);
    const auto withStrangerKey = test::runTask(fetchManifest(stranger, kGame), 30s);
    EXPECT_TRUE(withStrangerKey.errorAs<ManifestVerificationError>()) << withStrangerKey.errorText();

    tamperStoredSignature();
    auto own = fetchContext(s_service->publicKey());
    const auto tampered = test::runTask(fetchManifest(own, kGame), 30s);
    EXPECT_TRUE(tampered.errorAs<ManifestVerificationError>()) << tampered.errorText();
    EXPECT_TRUE(playErrors.empty());
    EXPECT_TRUE(toasts.empty());
}

} // namespace
} // namespace cvn
