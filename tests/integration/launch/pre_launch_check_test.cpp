// The pre-launch check's ways out, one case per row: launch at once, check and adopt,
// repair, update rounds, the verification failures, no manifest anywhere, the 120 s
// session rule and running downloads. Each row runs Play against its own scripted
// service and game folder; the launched game is a copy of /bin/true.
#include "play_fixture.h"

#include "install/client_record_file.h"
#include "install/stored_manifest.h"
#include "platform/file_stamp.h"

#include "support/event_loop.h"

#include <algorithm>

namespace cvn::test {
namespace {

// The defaults are expectations too: a row that sets only launched still demands one session
// request, no manifest request, no adoption, no toast and no job. Only an empty logLine goes
// unchecked.
struct Expected {
    bool launched = false;
    std::size_t sessions = 1;
    std::size_t manifests = 0;
    int adoptions = 0;
    std::string toast;                 // the last toast, "" for none
    std::vector<std::string> toDownload; // the job's plan; none: no job
    std::string logLine;               // a line the download error log must hold
};

// One row of the table. The session answers follow the script rule that the last one repeats, and
// attempt is handed to play() as the number of rounds already behind this launch.
struct CheckCase {
    const char* name;
    std::function<void(PlayFixture&)> arrange;
    std::vector<CannedResponse> sessions;
    int attempt;
    Expected expected;
};

// These texts are compared whole. They stand before kCases because the table copies them while it
// is initialized, and objects in one file are initialized in order.
const std::string kChangedFilesRepair = "Repairing Night Harbor / 1 game file doesn't match version 2.0.0. "
                                        "Downloading the right one, then the game starts.";
const std::string kCannotCheck =
    "Cannot launch / Couldn't check the game files. Check your connection and try again.";

void matching(PlayFixture& f)
{
    // The files must exist first, since the record takes its stamps from the disk.
    f.installFiles();
    f.writeMatchingRecord();
}

void contentChanged(PlayFixture& f)
{
    matching(f);
    // Written after the record, so the stamp no longer fits, and the content differs from the
    // "pak-v2" that the manifest lists.
    f.rewriteFile("data/pak", "pak-v1, damaged");
}

void contentChangedManifestServed(PlayFixture& f)
{
    // The order does not matter for data/pak: the manifest takes its content from the files map,
    // so it still asks for "pak-v2" and the plan has one file to fetch.
    contentChanged(f);
    f.serveManifest();
}

void jobOf(PlayFixture& f, const std::string& gameId)
{
    // Only the game id is filled in, which is what tells a download of this game from one of
    // another.
    DownloadJob job;
    job.gameId = gameId;
    f.controller->currentJob = job;
}

// Each row names its folder setup, session answers, attempt and outcome. The same damaged data/pak
// gives different ends: at attempt 0 it is repaired, while at attempt 1 the game launches anyway
// with a log line, so a file that keeps changing cannot cause endless downloads.
const CheckCase kCases[] = {
    {"NoRecordLaunchesAtOnce", [](PlayFixture& f) { f.installFiles(); }, {PlayFixture::grant("t1")}, 0,
     {.launched = true}},
    {"RecordWithoutStateRulesIsCheckedThenLaunched",
     [](PlayFixture& f) {
         f.installFiles();
         // Without state rules in the record the folder is checked against the manifest even
         // though every file matches; nothing needs fetching, so it is adopted.
         f.writeMatchingRecord(std::nullopt);
         f.serveManifest();
     },
     {PlayFixture::grant("t1")}, 0, {.launched = true, .manifests = 1, .adoptions = 1}},
    {"RewrittenStateFileLaunchesAtOnce",
     [](PlayFixture& f) {
         matching(f);
         // The manifest marks settings.cfg as a state file, so its new content does not count as
         // damage and no manifest is requested.
         f.rewriteFile("settings.cfg", "volume=10, rewritten by the game");
     },
     {PlayFixture::grant("t1")}, 0, {.launched = true}},
    {"ChangedContentFileIsRepaired", contentChangedManifestServed, {PlayFixture::grant("t1")}, 0,
     {.manifests = 1,
      .toast = kChangedFilesRepair,
      .toDownload = {"data/pak"},
      .logLine = "launch check nh 2.0.0: 1 file(s) to fetch: data/pak"}},
    {"ChangedAfterAnUpdateRoundLaunchesAnyway", contentChanged, {PlayFixture::grant("t1")}, 1,
     {.launched = true,
      .logLine = "launch check nh: 1 file(s) changed after the update, launching anyway: data/pak"}},
    {"UpdateRoundAdoptsAMatchingFolderThenLaunches",
     [](PlayFixture& f) {
         f.installFiles();
         // Only the recorded build id is out of date. The files already match the served manifest,
         // so the update round adopts the folder without a job and asks for a session again. The
         // expected log line stops before the manifest's build id, which is computed from its
         // bytes.
         f.writeMatchingRecord(1, "b-old");
         f.serveManifest();
     },
     {PlayFixture::updateRequired(), PlayFixture::grant("t1")}, 0,
     {.launched = true, .sessions = 2, .manifests = 1, .adoptions = 1,
      .logLine = "launch nh: the session named build b-new, the manifest is "}},
    {"ThirdUpdateRoundStops",
     [](PlayFixture& f) {
         // The single refusal repeats: session, round one, session, round two, session, stop. That
         // makes three session requests but two manifests and two adoptions.
         f.installFiles();
         f.writeMatchingRecord(1, "b-old");
         f.serveManifest();
     },
     {PlayFixture::updateRequired()}, 0,
     {.sessions = 3, .manifests = 2, .adoptions = 2,
      .toast = "Couldn't start Night Harbor / The game files keep changing on the server. Try again in a minute.",
      .logLine = "launch nh: the server still asks for an update after 2 update round(s); stopped"}},
    {"UpdateDownloadsTheNewVersion",
     [](PlayFixture& f) {
         f.installFiles();
         f.writeMatchingRecord(1, "b-old", "1.0.0");
         // "pak-v1" is as long as "pak-v2", so the size cannot reveal the difference and the
         // content has to be compared.
         f.rewriteFile("data/pak", "pak-v1");
         f.serveManifest();
     },
     {PlayFixture::updateRequired()}, 0,
     {.manifests = 1,
      .toast = "Updating Night Harbor / Version 2.0.0 is out. The game starts when the update is done.",
      .toDownload = {"data/pak"}}},
    {"UpdateWithoutAnyManifestStopsSilently", [](PlayFixture& f) { f.installFiles(); },
     {PlayFixture::updateRequired()}, 0, {.manifests = 1}},
    {"ServerManifestFailsVerification",
     [](PlayFixture& f) {
         contentChanged(f);
         // The manifest arrives but its signature does not fit, so Play stops without starting a
         // job.
         f.serveManifest(false);
     },
     {PlayFixture::grant("t1")}, 0,
     {.manifests = 1,
      .toast = "Cannot launch / This build failed verification. Try again later.",
      .logLine = "launch check nh: manifest failed verification (server)"}},
    {"StoredManifestFailsVerification",
     [](PlayFixture& f) {
         contentChanged(f);
         FetchedManifest forged = f.currentManifest();
         // The bytes stay intact and only the signature belongs to other text. With no manifest
         // route the check turns to this stored copy; the failed request to the service still
         // counts as one.
         forged.signature = f.signer.signBase64("another build");
         ASSERT_TRUE(storeManifestCopy(f.folder(), forged));
     },
     {PlayFixture::grant("t1")}, 0,
     {.manifests = 1,
      .toast = "Cannot launch / This build failed verification. Try again later.",
      .logLine = "launch check nh: manifest failed verification (stored)"}},
    {"StoredManifestStandsInForTheService",
     [](PlayFixture& f) {
         contentChanged(f);
         ASSERT_TRUE(storeManifestCopy(f.folder(), f.currentManifest()));
     },
     {PlayFixture::grant("t1")}, 0, {.manifests = 1, .toast = kChangedFilesRepair, .toDownload = {"data/pak"}}},
    {"NoManifestAnywhere",
     [](PlayFixture& f) {
         f.installFiles();
         // Nothing is served or stored, so the log can name only the build id from the record,
         // "b-mine".
         f.writeMatchingRecord(1, "b-mine");
         f.rewriteFile("data/pak", "pak-v1, damaged");
     },
     {PlayFixture::grant("t1")}, 0,
     {.manifests = 1,
      .toast = kCannotCheck,
      .logLine = "launch check nh: no manifest (none from the server, none stored for b-mine)"}},
    {"SessionYoungerThan120sLaunchesAfterAdoption",
     [](PlayFixture& f) {
         f.installFiles();
         f.writeMatchingRecord(std::nullopt);
         f.serveManifest();
         // Time passes between the session answer and the launch. At 119,999 ms the first token is
         // still used.
         f.duringAdoption = [&f] { f.clock.advance(Millis(119'999)); };
     },
     {PlayFixture::grant("t1")}, 0, {.launched = true, .manifests = 1, .adoptions = 1}},
    {"SessionOf120sIsAskedForAgain",
     [](PlayFixture& f) {
         f.installFiles();
         f.writeMatchingRecord(std::nullopt);
         f.serveManifest();
         // At exactly 120,000 ms the session counts as too old, so a second one is requested,
         // while the adoption is not repeated.
         f.duringAdoption = [&f] { f.clock.advance(Millis(120'000)); };
     },
     {PlayFixture::grant("t1"), PlayFixture::grant("t2")}, 0,
     {.launched = true, .sessions = 2, .manifests = 1, .adoptions = 1}},
    {"AnotherGamesDownloadBlocksTheRepair",
     [](PlayFixture& f) {
         contentChangedManifestServed(f);
         // Another game's job is noticed only when a repair is due, so the manifest has been
         // requested by then.
         jobOf(f, "other");
     },
     {PlayFixture::grant("t1")}, 0,
     {.manifests = 1,
      .toast = "Download in progress / Wait for the current download to finish, then press Play."}},
    {"ThisGamesDownloadTakesTheLaunchOver",
     [](PlayFixture& f) {
         contentChangedManifestServed(f);
         // A job for this same game ends the check earlier: no manifest is requested and the
         // launch waits for that download.
         jobOf(f, kGameId);
     },
     {PlayFixture::grant("t1")}, 0, {.toast = "Updating Night Harbor / The game starts when the download is done."}},
    {"NoSessionAnswer", matching, {CannedResponse{500, {}, "{}"}}, 0,
     {.toast = "Cannot launch / Couldn't start a game session."}},
    {"RefusedSession", matching, {PlayFixture::refused(403, "banned")}, 0,
     {.toast = "Access suspended / This account or device is not allowed to play Night Harbor."}},
};

class PreLaunchCheckTest : public PlayFixture, public ::testing::WithParamInterface<CheckCase> {};
using PreLaunchCheckDetailTest = PlayFixture;

TEST_P(PreLaunchCheckTest, EndsAsTheFolderAndTheServiceSay)
{
    const CheckCase& c = GetParam();
    c.arrange(*this);
    // Scripted after the arrangement and before Play, which needs its session route in place.
    scriptSessions(c.sessions);
    play(c.attempt);

    const Expected& e = c.expected;
    EXPECT_EQ(controller->games[0].lastPlayed == "Just now", e.launched);
    EXPECT_EQ(requests("/session"), e.sessions);
    EXPECT_EQ(requests("/manifest"), e.manifests);
    EXPECT_EQ(adoptions, e.adoptions);
    EXPECT_EQ(lastToast(), e.toast);
    if (e.toDownload.empty()) {
        EXPECT_TRUE(startedJobs.empty());
    } else {
        ASSERT_EQ(startedJobs, std::vector<std::string>{kGameId});
        ASSERT_TRUE(handedOver && handedOver->plan);
        EXPECT_EQ(handedOver->plan->toDownload, e.toDownload);
        // The id is computed again from the executable and the files map, neither of which Play
        // changes here.
        EXPECT_EQ(handedOver->manifest.buildId, currentManifest().buildId);
        ASSERT_TRUE(controller->pendingLaunch);
        // The pending launch counts the round just started: attempt 0 leaves 1.
        EXPECT_EQ(controller->pendingLaunch->count, c.attempt + 1);
    }
    if (!e.logLine.empty()) {
        const auto lines = logLines();
        // Matching by prefix lets a row leave out the part of a line that varies, such as a
        // computed build id.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.starts_with(e.logLine); }))
            << "no line starting \"" << e.logLine << "\"";
    }
    // Whatever the outcome, no check may stay marked as running, or a later Play could find the
    // game busy.
    EXPECT_FALSE(controller->launchCheckGameId);
    EXPECT_FALSE(controller->runningGameId);
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Outcomes, PreLaunchCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A state file the game rewrote keeps the game launching at once, and its new stamp
// is written into the record on disk, so the next check does not look at it again.
TEST_F(PreLaunchCheckDetailTest, RewrittenStateFileGetsItsNewStampRecorded)
{
    matching(*this);
    rewriteFile("settings.cfg", "volume=10, rewritten by the game");
    scriptSessions({grant("t1")});
    play();
    const auto record = readClientRecord(folder());
    ASSERT_TRUE(record);
    const std::string full = (std::filesystem::path(folder()) / "settings.cfg").string();
    // The stamp is taken from the file as it is now, so it equals the recorded one only if Play
    // wrote the record again after the rewrite.
    EXPECT_EQ(record->files.at("settings.cfg").stamp, platform::fileStamp(full));
}

// The retry action of a failed check presses Play again.
TEST_F(PreLaunchCheckDetailTest, RetryActionPressesPlayAgain)
{
    installFiles();
    // A build id with no manifest served or stored makes the check fail with the toast that
    // carries the retry action.
    writeMatchingRecord(1, "b-mine");
    rewriteFile("data/pak", "pak-v1, damaged");
    scriptSessions({grant("t1")});
    play();
    ASSERT_FALSE(toasts.empty());
    ASSERT_TRUE(toasts.back().action);
    toasts.back().action();
    // The action returns before the new Play has finished. Waiting for the check mark to clear as
    // well keeps the fixture from being torn down in the middle of it.
    ASSERT_TRUE(pumpUntil([&] { return requests("/session") == 2 && !controller->launchCheckGameId; }));
}

} // namespace
} // namespace cvn::test
