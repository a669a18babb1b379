/*
 * Builds a launcher controller with the real play wiring, points its API client at an in-process
 * TLS server, and gives tests helpers for arranging both sides. The game folder and its client
 * record go to a temporary directory, while answers are registered as routes. One fixed key ties
 * the ends together: the signed calls hand it to the client, and sealed answers are made with it.
 * Manifests are built from the executable on disk and the contents held in the files map, so
 * install the files first; rewriting one afterwards makes the folder differ from the manifest.
 */
#include "play_fixture.h"

#include "core/files.h"
#include "core/json.h"
#include "install/client_record_file.h"
#include "install/manifest_verification.h"
#include "platform/file_stamp.h"

#include "support/event_loop.h"
#include "support/sealing_peer.h"
#include "support/task_runner.h"

#include <fstream>
#include <sstream>

namespace cvn::test {
namespace {

// Shared by both ends: the session caller passes it to the client in base64, and sealed() uses the
// raw 32 bytes. A different key on either side would leave the client unable to open the answers.
const std::string kSessionKey(32, 's');

std::string readWhole(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty text, so a log that was never written gives no
    // lines. Binary mode keeps the bytes exact for the hashes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWhole(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the content is on disk before a
    // caller takes the file's stamp.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The play task as one with a result, for the task runner.
QCoro::Task<bool> ended(QCoro::Task<void> task)
{
    // An exception from the task passes through here, so true is returned only when the task ended
    // normally.
    co_await std::move(task);
    co_return true;
}

} // namespace

PlayFixture::PlayFixture()
{
    ApiClientConfig config;
    config.serviceBase = server.baseUrl();
    config.http.caFile = server.caFile().string();
    // Time stands still unless a test moves it; a long limit keeps a request that a
    // test holds back alive across the 5 s queue ticks.
    config.timeouts.signedCall = HttpTimeouts{Millis(600'000), Millis(600'000), Millis(600'000), Millis(600'000)};
    api = std::make_unique<ApiClient>(config);

    GameRecord game;
    game.id = kGameId;
    game.title = kTitle;
    controller = std::make_unique<LauncherController>(std::vector<GameRecord>{game}, InstallStore{}, dir.path());
    controller->settings.installDir = (dir / "games").string();
    controller->settings.closeOnLaunch = false;
    controller->hooks.showToast = [this](const Toast& toast) { toasts.push_back(toast); };

    SessionCaller withSession = [](SignedCall call) { return call("access", "signing", base64(kSessionKey)); };
    wiring = std::make_unique<PlayWiring>(
        *controller, PlayWiringParts{*api, withSession, errorLog, saver, signer.publicKeyBase64()});
    wiring->install();

    // Assigned after install(), so these recorders are what the services hold when a test starts.
    ControllerServices& s = controller->services;
    s.startJob = [this](const std::string& gameId, std::optional<std::string>, bool, std::optional<HandedOverCheck> h) {
        startedJobs.push_back(gameId);
        handedOver = std::move(h);
    };
    s.resumeJobIfPaused = [this] { ++resumes; };
    s.adoptVerifiedBuild = [this](std::string, std::string, std::optional<ClientRecord>, FetchedManifest,
                                  PlanResult) -> QCoro::Task<void> {
        ++adoptions;
        // Runs before the adoption task ends, so a clock moved here has already moved when the
        // awaiting check goes on.
        if (duringAdoption)
            duringAdoption();
        co_return;
    };
    // Only these two routes exist from the start; session, queue and manifest answers must be set
    // up by the test that needs them.
    server.route("POST", "/v1/me/games/nh/played", sealed(R"({"ok":true})"));
    server.route("POST", "/v1/me/games/nh/queue/leave", sealed(R"({"ok":true})"));

    files = {{"data/pak", "pak-v2"}, {"settings.cfg", "volume=5"}};
}

PlayFixture::~PlayFixture()
{
    // The played notice is sent without waiting for it: let it finish first.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    // Reset by hand because the toasts, the recorded jobs and the other results are declared after
    // the wiring and would be destroyed before it, while the hooks still write to them. The wiring
    // goes first since it refers to the controller.
    wiring.reset();
    controller.reset();
}

std::string PlayFixture::folder() const
{
    return (dir / "games" / "NightHarbor").string();
}

void PlayFixture::installFiles(const std::filesystem::path& program)
{
    const std::filesystem::path root(folder());
    std::filesystem::create_directories(root / "bin");
    // Overwriting lets a test install again over the same folder; the loop below then also
    // restores files that were rewritten.
    std::filesystem::copy_file(program, root / "bin" / "game", std::filesystem::copy_options::overwrite_existing);
    for (const auto& [path, content] : files)
        writeWhole(root / path, content);
    controller->installStore.recordInstall(kGameId, "1.0.0", std::nullopt, "bin/game", 0);
}

void PlayFixture::rewriteFile(const std::string& relativePath, const std::string& content)
{
    writeWhole(std::filesystem::path(folder()) / relativePath, content);
}

std::string PlayFixture::manifestText() const
{
    Json list = Json::array();
    // The program is copied from the system, so its size and hash are read from the installed
    // copy. The other entries use the files map, which rewriteFile leaves alone: after "pak-v2" is
    // overwritten, the manifest still lists "pak-v2".
    const std::string executable = readWhole(std::filesystem::path(folder()) / "bin" / "game");
    list.push_back({{"path", "bin/game"},
                    {"size", static_cast<std::int64_t>(executable.size())},
                    {"sha256", sha256HexOf(executable)}});
    for (const auto& [path, content] : files) {
        list.push_back({{"path", path},
                        {"size", static_cast<std::int64_t>(content.size())},
                        {"sha256", sha256HexOf(content)},
                        {"state", path == "settings.cfg"}});
    }
    const Json manifest = {{"slug", kGameId}, {"version", "2.0.0"}, {"totalBytes", 0},  {"executable", "bin/game"},
                           {"stateRules", 1}, {"files", list}};
    return dumpCompact(manifest);
}

FetchedManifest PlayFixture::currentManifest() const
{
    const std::string bytes = manifestText();
    const std::string signature = signer.signBase64(bytes);
    return FetchedManifest{bytes, buildIdOf(bytes), verifyAndParse(bytes, signature, signer.publicKeyBase64()),
                           signature};
}

void PlayFixture::writeMatchingRecord(std::optional<std::int64_t> stateRules, const std::string& buildId,
                                      const std::string& version)
{
    const FetchedManifest fetched = currentManifest();
    ClientRecord record;
    record.version = version;
    // The word "current" stands for the build id of the manifest computed above; other text is
    // recorded as it is.
    record.buildId = buildId == "current" ? fetched.buildId : buildId;
    record.stateRules = stateRules;
    for (const ManifestFile& file : fetched.manifest.files) {
        const std::string full = (std::filesystem::path(folder()) / file.path).string();
        // The hash comes from the manifest but the stamp from the disk. Call this before
        // rewriteFile, so that the later change leaves an outdated stamp in the record.
        record.files[file.path] = ClientFileEntry{file.sha256, platform::fileStamp(full), file.state};
    }
    ASSERT_TRUE(writeClientRecord(folder(), record));
}

void PlayFixture::serveManifest(bool validSignature)
{
    const std::string bytes = manifestText();
    // The bad signature is a real one by the same key, made over the manifest plus one space, so
    // only the signed content is wrong.
    const std::string signature = signer.signBase64(validSignature ? bytes : bytes + " ");
    const Json body = {{"manifest", base64(bytes)}, {"sig", signature}, {"version", "2.0.0"}};
    server.route("GET", "/v1/me/games/nh/manifest", sealed(dumpCompact(body)));
}

CannedResponse PlayFixture::sealed(const std::string& plainJson)
{
    return {200, {}, dumpCompact(Json{{"enc", sealAnswer(kSessionKey, plainJson)}})};
}

CannedResponse PlayFixture::grant(const std::string& token, const std::string& profile)
{
    // An empty profile is sent as JSON null, not as an empty string.
    const Json body = {{"token", token}, {"profile", profile.empty() ? Json(nullptr) : Json(profile)}};
    return sealed(dumpCompact(body));
}

CannedResponse PlayFixture::queuePlace(int position, int total, int minutes)
{
    const Json queue = {{"position", position}, {"total", total}, {"waitMin", minutes}};
    return sealed(dumpCompact(Json{{"token", nullptr}, {"profile", nullptr}, {"queue", queue}}));
}

CannedResponse PlayFixture::updateRequired()
{
    // Refusals travel unsealed, unlike the 200 answers. The build id "b-new" is a fixed name that
    // differs from the computed id of the served manifest.
    return {409, {}, R"({"error":"update_required","buildId":"b-new"})"};
}

CannedResponse PlayFixture::refused(int status, const std::string& error)
{
    return {status, {}, dumpCompact(Json{{"error", error}})};
}

void PlayFixture::scripted(const std::string& path, std::vector<CannedResponse> answers)
{
    {
        // The route handler takes the same lock, so a script can be replaced while the server is
        // answering. Scripting a path again discards what was left of its old answers.
        const std::lock_guard lock(m_scriptLock);
        m_scripts[path] = std::deque<CannedResponse>(answers.begin(), answers.end());
    }
    server.route("POST", path, [this, path](const RecordedRequest&) {
        const std::lock_guard lock(m_scriptLock);
        std::deque<CannedResponse>& queue = m_scripts[path];
        CannedResponse next = queue.front();
        // The last answer stays in the queue: {A, B} is served as A, B, B and so on. The list must
        // hold at least one answer, because front() is read without a check.
        if (queue.size() > 1)
            queue.pop_front();
        return next;
    });
}

void PlayFixture::scriptSessions(std::vector<CannedResponse> answers)
{
    scripted("/v1/me/games/nh/session", std::move(answers));
}

void PlayFixture::scriptQueuePolls(std::vector<CannedResponse> answers)
{
    scripted("/v1/me/games/nh/queue", std::move(answers));
}

void PlayFixture::play(int attempt)
{
    const auto outcome = runTask(ended(wiring->play(kGameId, attempt)));
    ASSERT_TRUE(outcome.value) << "play did not end: " << outcome.errorText();
}

std::size_t PlayFixture::requests(const std::string& tail) const
{
    return server.requestCount(std::string("/v1/me/games/nh") + tail);
}

std::vector<std::string> PlayFixture::logLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(readWhole(dir / "download_errors.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(line.find("] ") + 2));
    return lines;
}

std::string PlayFixture::lastToast() const
{
    if (toasts.empty())
        return {};
    return toasts.back().title + " / " + toasts.back().message.value_or("");
}

} // namespace cvn::test
