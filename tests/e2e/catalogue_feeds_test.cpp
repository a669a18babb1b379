// The catalogue and the account feeds against the real reference service: the
// launcher's core boots, signs in and fills its game list and feeds; the account
// actions reach the service; a ban added at the service is announced once; and
// `cvn games` / `cvn status` print what the launcher sees.
#include "core/json.h"
#include "app/launcher_core.h"
#include "app/session_manager.h"

#include "support/cli_process.h"
#include "support/event_loop.h"
#include "support/service_process.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace std::chrono_literals;

namespace cvn {
namespace {

constexpr const char* kPassword = "play-demo-1";

// Wraps a task without a result in one that yields true, for use with runTask; an exception from
// the inner task still comes out at the co_await.
QCoro::Task<bool> done(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// One service for the whole program: the launcher reads its service address once.
class CoreAgainstService : public ::testing::Test {
protected:
    // Runs before the first fixture, and with it the first LauncherCore, is made. The launcher's
    // core runs inside this process, so the service's variables and the vault folder are put into
    // the process's own environment.
    static void SetUpTestSuite()
    {
        s_service = new test::ServiceProcess(CVN_SERVICE_BIN);
        s_vault = new test::TempDir;
        QProcessEnvironment env;
        s_service->addTo(env);
        env.insert("CVN_VAULT_DIR", QString::fromStdString(s_vault->path().string()));
        for (const QString& key : env.keys())
            qputenv(key.toUtf8().constData(), env.value(key).toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        delete s_vault;
    }

    CoreAgainstService()
    {
        LauncherController& c = core.controller();
        c.hooks.showToast = [this](const Toast& toast) { toasts.push_back(toast); };
        c.hooks.showNotice = [this](const NoticeMessage& notice) { notices.push_back(notice.message.value_or("")); };
    }

    void signIn(const char* email)
    {
        const auto outcome = test::runTask(core.session().signIn(email, kPassword, false), 30s);
        ASSERT_TRUE(outcome.value && outcome.value->signedIn) << email << " " << outcome.errorText();
    }

    // The sign-in's own full refresh ends with the notifications: wait for it, so
    // that its answers cannot land after the test's own.
    void waitForSignInRefresh(std::size_t notificationCount)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return core.controller().notifications.size() == notificationCount; }, 30s));
    }

    void refreshAccountState()
    {
        ASSERT_TRUE(test::runTask(done(core.catalogue().feeds().refreshAccountState()), 30s).done);
    }

    // A core lives for the whole program, as in the launcher: work it started in the
    // background (the sign-in's refresh, a diagnostics report) may still be under way
    // when a test ends. Its timers stop and its hooks go with the test.
    ~CoreAgainstService() override
    {
        LauncherController& c = core.controller();
        c.accessToken.reset(); // no further feed rounds
        c.feedTimer.cancel();
        c.countsTimer.cancel();
        // Both lambdas hold this fixture's address; a toast arriving from background work after it
        // is gone would be written to a destroyed vector.
        c.hooks.showToast = {};
        c.hooks.showNotice = {};
    }

    static test::ServiceProcess* s_service;
    static test::TempDir* s_vault;
    // Made anew for each test and never deleted, so each test has its own controller, while
    // changes made at the service stay for the tests after it.
    LauncherCore& core = *new LauncherCore;
    std::vector<Toast> toasts;
    std::vector<std::string> notices;
};

test::ServiceProcess* CoreAgainstService::s_service = nullptr;
test::TempDir* CoreAgainstService::s_vault = nullptr;

// Needs the service as it starts out: mission 101 unclaimed and the first notification unread. The
// next test changes both on the same service, so this one has to run before it, which GoogleTest's
// default order of definition gives.
TEST_F(CoreAgainstService, BootFillsTheGameListAndSignInFillsTheFeeds)
{
    ASSERT_TRUE(s_service->running());
    LauncherController& c = core.controller();
    ASSERT_TRUE(test::runTask(done(c.bootLoad()), 30s).done);
    std::vector<std::string> ids;
    for (const GameRecord& game : c.games)
        ids.push_back(game.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"emberfall", "skyreach", "hollow-tide", "iron-circuit"}));
    EXPECT_FALSE(c.catalogueUnavailable);
    // Fatal, unlike the check of the ids, because the indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(c.games.size(), 4u);
    EXPECT_EQ(c.games[0].status, GameStatus::notInstalled);
    EXPECT_EQ(c.games[2].status, GameStatus::comingSoon);
    EXPECT_EQ(c.games[3].status, GameStatus::maintenance);
    ASSERT_TRUE(test::pumpUntil([&] { return !c.playerCounts.empty(); }, 20s));
    EXPECT_GT(c.playerCounts["emberfall"], 0);
    EXPECT_EQ(c.playerCounts["iron-circuit"], 0);

    signIn("player@example.com");
    // The sign-in starts the full feed refresh in the background.
    ASSERT_TRUE(test::pumpUntil([&] { return c.notifications.size() == 4 && notices.size() == 2; }, 30s))
        << c.notifications.size() << " notifications, " << notices.size() << " notices";
    EXPECT_EQ(notices, (std::vector<std::string>{"Welcome to the Corvane Games demo service.",
                                                 "Season 4 rewards are waiting in Emberfall."}));
    EXPECT_EQ(c.notifications[0].title, "Iron Circuit servers are under maintenance");
    EXPECT_FALSE(c.notifications[0].read);
    EXPECT_EQ(c.findGame("emberfall")->lastPlayed, "Yesterday");
    EXPECT_EQ(c.findGame("iron-circuit")->lastPlayed, "5 days ago");
    EXPECT_EQ(c.missionProgress.at(101), (MissionState{3, false}));
    EXPECT_EQ(c.missionProgress.at(103), (MissionState{1, true}));
    EXPECT_EQ(c.invites, std::set<std::string>{"skyreach"});
    EXPECT_FALSE(c.accountBan);
    EXPECT_TRUE(toasts.empty());
    const std::string log = [&] {
        std::ifstream in(*core.dataFolder() / "catalogue.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    // The newline is part of the match, so a longer version such as 1.0.150 would not pass.
    EXPECT_NE(log.find(" boot: launcher 1.0.15\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" games ("), std::string::npos) << log;
}

TEST_F(CoreAgainstService, ClaimsAndReadMarksReachTheService)
{
    LauncherController& c = core.controller();
    signIn("player@example.com");
    waitForSignInRefresh(4);
    AccountFeeds& feeds = core.catalogue().feeds();
    // An empty value does not equal false, so a call that gave no result fails this check and
    // cannot pass for a refusal.
    EXPECT_EQ(test::runTask(feeds.claimMission(102), 30s).value, false) << "2 of 5 is not complete";
    EXPECT_EQ(test::runTask(feeds.claimMission(101), 30s).value, true);
    EXPECT_TRUE(c.missionProgress.at(101).claimed);
    EXPECT_EQ(test::runTask(feeds.claimMission(101), 30s).value, false) << "already claimed";

    auto list = test::runTask(feeds.fetchNotifications(), 30s);
    // Two layers: the outer value is there if the task gave a result, the inner one if that result
    // holds a list.
    ASSERT_TRUE(list.value && *list.value);
    c.notifications = **list.value;
    feeds.markAllNotificationsRead();
    // The test does not run the event loop between the call and this loop, so the marks seen here
    // were set by the call itself, not by an answer from the service.
    for (const Notification& n : c.notifications)
        EXPECT_TRUE(n.read) << "read here at once: " << n.title;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            // Asks the service again on each try and looks only at its answer, not at
            // c.notifications, which is marked already; the marks may reach the service some time
            // after the call returns.
            auto again = test::runTask(feeds.fetchNotifications(), 30s);
            return again.value && *again.value &&
                   std::all_of((*again.value)->begin(), (*again.value)->end(), [](const Notification& n) { return n.read; });
        },
        20s));
}

TEST_F(CoreAgainstService, AGameBanAddedLaterIsAnnouncedOnce)
{
    LauncherController& c = core.controller();
    ASSERT_TRUE(test::runTask(done(c.bootLoad()), 30s).done);
    signIn("tester@example.com");
    waitForSignInRefresh(2);
    refreshAccountState();
    // The list of bans must be known before one is added, so that the new ban is a change against
    // it.
    ASSERT_TRUE(c.gameBansSeen);
    ASSERT_TRUE(s_service->admin({"ban", "--email", "tester@example.com", "--game", "emberfall", "--reason", "Griefing"}));
    refreshAccountState();
    // A second round with the same ban still in force: it must add no second toast.
    refreshAccountState();
    std::vector<Toast> bans;
    std::copy_if(toasts.begin(), toasts.end(), std::back_inserter(bans),
                 [](const Toast& t) { return t.title.starts_with("You've been banned"); });
    ASSERT_EQ(bans.size(), 1u);
    EXPECT_EQ(bans[0].title, "You've been banned from Emberfall");
    EXPECT_EQ(bans[0].message, "Griefing");
    EXPECT_EQ(c.findGame("emberfall")->status, GameStatus::banned);
    // Lifting the ban also leaves the shared account without it for later tests.
    ASSERT_TRUE(s_service->admin({"unban", "--email", "tester@example.com", "--game", "emberfall"}));
    refreshAccountState();
    EXPECT_EQ(c.findGame("emberfall")->status, GameStatus::notInstalled);
}

// (account id or 0, body) of every diagnostics record the service keeps.
std::vector<std::pair<std::int64_t, std::string>> storedDiagnostics(const std::filesystem::path& serviceData)
{
    // Reads the service's database file directly through a read-only connection while the service
    // runs. If the file cannot be opened or the query not compiled, the result is empty, so a
    // caller that polls simply tries again.
    std::vector<std::pair<std::int64_t, std::string>> rows;
    sqlite3* db = nullptr;
    const std::string file = (serviceData / "service.db").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT coalesce(account_id, 0), body FROM diagnostics ORDER BY id", -1, &query,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int64(query, 0),
                                  reinterpret_cast<const char*>(sqlite3_column_text(query, 1)));
        }
        // Finalizing a null statement does nothing, so this also holds after a failed prepare; it
        // comes before the close, which fails while a statement is left.
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(CoreAgainstService, DownloadDiagnosticsReachTheServiceUnderTheAccount)
{
    signIn("player@example.com");
    DownloadReport report;
    report.gameId = "emberfall";
    report.gameFolder = "/games/Emberfall";
    report.build = "2.3.1";
    report.outcome = DiagnosticsOutcome::fatal;
    report.forced = true;
    report.failure = "diskFull";
    // The folder is written in other letter case than in gameFolder: /GAMES/emberfall against
    // /games/Emberfall. The stored error must still have it replaced by the game placeholder, with
    // only /data.pak left after it.
    report.error = "no space left writing /GAMES/emberfall/data.pak";
    ASSERT_TRUE(core.catalogue().downloadReporter().report(report, core.controller().accessToken.has_value()));
    ASSERT_TRUE(test::pumpUntil([&] { return !storedDiagnostics(s_service->dataFolder()).empty(); }, 20s));
    const auto rows = storedDiagnostics(s_service->dataFolder());
    // Holds only while no other test of this fixture leaves a diagnostics record, as they share
    // one service.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].first, 0) << "stored with the signed-in account";
    const auto body = parseJson(rows[0].second);
    ASSERT_TRUE(body) << rows[0].second;
    EXPECT_EQ((*body)["kind"], "download");
    EXPECT_EQ((*body)["game"], "emberfall");
    EXPECT_EQ((*body)["failure"], "diskFull");
    EXPECT_EQ((*body)["error"], "no space left writing <game>/data.pak");
}

using test::CliResult;

// `cvn` as a player runs it, each test with its own service and home.
class CliCatalogueAgainstService : public ::testing::Test {
protected:
    // Each call is a new process with the same home, so a sign-in or a file written before one
    // call is there for the next. serviceBase goes in after the service's own variables and so
    // replaces any address they set.
    CliResult cvn(const QStringList& arguments, const std::string& input = {}, const QString& serviceBase = {})
    {
        QProcessEnvironment env = test::homeEnvironment(home.path());
        service.addTo(env);
        if (!serviceBase.isEmpty())
            env.insert("CVN_SERVICE_BASE", serviceBase);
        return test::runProgram(CVN_CLI_BIN, arguments, env, input);
    }

    std::filesystem::path dataFolder() const { return home.path() / "data" / "CorvaneGames"; }

    test::TempDir home;
    test::ServiceProcess service{CVN_SERVICE_BIN};
};

TEST_F(CliCatalogueAgainstService, GamesShowsEachGameWithItsStatus)
{
    ASSERT_TRUE(service.running());
    const CliResult table = cvn({"games"});
    ASSERT_EQ(table.code, 0) << table.err;
    std::istringstream lines(table.out);
    std::vector<std::vector<std::string>> rows;
    // Each line is split at white space and cut to its first two words, so column widths and
    // whatever follows the status do not matter; min keeps a shorter line whole.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
        rows.push_back(std::vector<std::string>(row.begin(), row.begin() + std::min<std::size_t>(row.size(), 2)));
    }
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"ID", "STATUS"},
                                                           {"emberfall", "notInstalled"},
                                                           {"skyreach", "notInstalled"},
                                                           {"hollow-tide", "comingSoon"},
                                                           {"iron-circuit", "maintenance"}}));

    ASSERT_EQ(cvn({"login", "--email", "player@example.com"}, std::string(kPassword) + "\n").code, 0);
    ASSERT_TRUE(service.admin({"ban", "--email", "player@example.com", "--game", "skyreach", "--reason", "Abuse"}));
    const CliResult json = cvn({"games", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const auto games = parseJson(json.out);
    ASSERT_TRUE(games && games->is_array() && games->size() == 4) << json.out;
    EXPECT_EQ((*games)[0]["id"], "emberfall");
    EXPECT_EQ((*games)[0]["lastPlayed"], "Yesterday");
    EXPECT_EQ((*games)[1]["status"], "banned");
    EXPECT_EQ((*games)[2]["status"], "comingSoon");
    EXPECT_EQ((*games)[3]["availability"], "maintenance");
}

TEST_F(CliCatalogueAgainstService, GamesFailsWhenTheCatalogueCannotBeFetched)
{
    // The fixture's service is not used: this call is pointed at port 1 of the loopback address,
    // where normally nothing listens.
    const CliResult result = cvn({"games"}, {}, "https://127.0.0.1:1");
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.err.starts_with("cvn: the catalogue could not be fetched (")) << result.err;
    EXPECT_EQ(result.err.find("127.0.0.1"), std::string::npos) << result.err;
}

TEST_F(CliCatalogueAgainstService, StatusShowsTheUserTheInstallsTheRememberedDownloadAndTheQueue)
{
    ASSERT_TRUE(service.running());
    // Checked before anything is written, in a fresh home: each of the four parts has its own line
    // for having nothing.
    EXPECT_EQ(cvn({"status"}).out, "Not signed in.\nNo games installed.\nNo remembered download.\nNo downloads queued.\n");

    ASSERT_EQ(cvn({"login", "--email", "player@example.com"}, std::string(kPassword) + "\n").code, 0);
    std::filesystem::create_directories(dataFolder());
    // Three shapes of record: emberfall is an object with version and folder; skyreach, with an
    // empty version and executable, is not listed as installed; iron-circuit is a bare version
    // string and is shown in the default folder. The stream is a temporary, closed at the end of
    // the statement, so the file is complete before cvn starts.
    std::ofstream(dataFolder() / "installs.json")
        << R"({"emberfall":{"version":"2.3.1","executable":"Emberfall.exe","dir":"/games/Ember","bytes":5},)"
        << R"("skyreach":{"version":"","executable":"","dir":"/games/Sky","bytes":0},"iron-circuit":"1.0.0"})";
    std::ofstream(dataFolder() / "download_resume.json")
        << R"({"id":"skyreach","dir":"/games/Sky","trustRecord":true,"paused":true,"received":1024,"total":4096})";
    // An entry with trustRecord false is printed with (repair); iron-circuit leaves the key out
    // and gets no such mark.
    std::ofstream(dataFolder() / "download_queue.json")
        << R"({"games":[{"id":"emberfall","trustRecord":false},{"id":"iron-circuit"}]})";
    const CliResult status = cvn({"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_EQ(status.out, "Signed in as Demo Player\n"
                          "Installed games:\n"
                          "  emberfall 2.3.1 in /games/Ember\n"
                          "  iron-circuit 1.0.0 in the default folder\n"
                          "Remembered download: skyreach, 1024 of 4096 bytes, paused\n"
                          "Download queue:\n"
                          "  1. emberfall (repair)\n"
                          "  2. iron-circuit\n");
}

} // namespace
} // namespace cvn
