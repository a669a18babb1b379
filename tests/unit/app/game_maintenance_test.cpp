/*
 * Checks repair, install, move, choice of location and uninstall by calling the controller's
 * services after GameMaintenance has installed itself there. Starting and cancelling jobs is
 * replaced by recorders, so the cases compare the requested jobs, the toasts and the install
 * records, and nothing is downloaded. The uninstall cases work on real files in a temporary
 * folder, because what stays on the disk matters there as much as the records.
 */
#include "controller_fixture.h"

#include "app/game_maintenance.h"
#include "core/paths.h"
#include "support/event_loop.h"

#include "../install/debug_capture.h"

#include <filesystem>
#include <fstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// The arguments of one startJob call. The defaulted comparison lets a case compare the whole list
// of calls at once, so an extra or missing call fails too.
struct StartedJob {
    std::string gameId;
    std::optional<std::string> folder;
    bool trustRecord = true;
    bool operator==(const StartedJob&) const = default;
};

// Parent folders are made first because std::ofstream does not create them.
void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Gives a path the platform's separators, so that expected strings match on each system.
std::string native(const std::string& path)
{
    return toNativeSeparators(path);
}

// A controller with the game "nh" (night harbor, default folder NightHarbor under the
// install root /games), a recording startJob (which queues the game while a job
// exists) and cancelJob, and a folder chooser that answers `picked`.
class GameMaintenanceTest : public test::ControllerTest {
protected:
    GameMaintenanceTest()
        : maintenance(*controller, [this](std::string initial) -> QCoro::Task<std::optional<std::string>> {
              // Keeps the folder each dialog was opened with, so a case can check what the player
              // was offered.
              offeredFolders.push_back(initial);
              std::optional<std::string> answer = picked; // a copy: the member stays as it is
              co_return answer;
          })
    {
        // The two stubs below are assigned after install(), so they are the ones in place while a
        // case runs.
        maintenance.install();
        controller->settings.installDir = native("/games");
        controller->games = {test::gameNamed("nh", "night harbor")};
        controller->services.startJob = [this](const std::string& gameId, std::optional<std::string> folder,
                                               bool trustRecord, std::optional<HandedOverCheck>) {
            started.push_back({gameId, std::move(folder), trustRecord});
            // The stub never creates a job itself: a case that wants the game queued sets
            // currentJob first.
            if (controller->currentJob) // the real one queues the game behind the job
                controller->downloadQueue.save({QueuedDownload{gameId, std::nullopt, trustRecord}});
        };
        // Clears the job as well as counting, so code that runs after a cancel finds no job.
        controller->services.cancelJob = [this] {
            ++cancels;
            controller->currentJob.reset();
        };
    }

    GameRecord& game() { return *controller->findGame("nh"); }
    // Needs at least one toast: back() on an empty vector is undefined.
    const Toast& lastToast() const { return toasts.back(); }

    void choose() { test::await(controller->services.chooseInstallLocation("nh")); }

    // Built before picked and offeredFolders, which is fine only because the chooser touches them
    // when it is called, not when it is stored.
    GameMaintenance maintenance;
    std::optional<std::string> picked;
    std::vector<std::string> offeredFolders;
    std::vector<StartedJob> started;
    int cancels = 0;
};

TEST(ChosenGameFolder, UsesAFolderNamedForTheGameElseAddsTheName)
{
    const GameRecord game = test::gameNamed("nh", "night harbor");
    struct Case {
        const char* picked;
        std::string folder;
    };
    // A trailing separator is dropped, and the last folder is compared with the game's name in any
    // letter case but keeps the spelling picked. Both kinds of slash separate folders.
    // "NightHarbor2" merely begins with the name, so the name is added below it, as it is for the
    // bare root.
    const Case cases[] = {
        {"/d/Games", joinNative("/d/Games", "NightHarbor")},
        {"/d/Games/", joinNative("/d/Games", "NightHarbor")},
        {"/d/Games/NightHarbor", "/d/Games/NightHarbor"},
        {"/d/Games/nightharbor/", "/d/Games/nightharbor"},
        {"D:\\Games\\NIGHTHARBOR", "D:\\Games\\NIGHTHARBOR"},
        {"/d/NightHarbor2", joinNative("/d/NightHarbor2", "NightHarbor")},
        {"/", joinNative("/", "NightHarbor")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenGameFolder(game, c.picked), c.folder) << c.picked;
        // Feeding a result back must change nothing: "/d/Games" gives the NightHarbor folder below
        // it, and that folder gives itself, never a second NightHarbor inside.
        EXPECT_EQ(chosenGameFolder(game, chosenGameFolder(game, c.picked)), c.folder) << "twice: " << c.picked;
    }
}

TEST_F(GameMaintenanceTest, RepairStartsAJobThatTrustsNothing)
{
    controller->services.repairGame("nh");
    // The false is the point of a repair: the job may not rely on the install record.
    EXPECT_EQ(started, (std::vector<StartedJob>{{"nh", std::nullopt, false}}));
    EXPECT_EQ(lastToast().kind, "info");
    EXPECT_EQ(lastToast().title, "Repairing night harbor");
    EXPECT_EQ(lastToast().message, "Every file is checked. Only damaged or missing ones are downloaded.");
    // An unknown id must start nothing, so the count stays at one.
    controller->services.repairGame("unknown");
    EXPECT_EQ(started.size(), 1u);

    // Behind another game's job the repair waits in the queue, whose toast says so.
    controller->currentJob = DownloadJob{};
    controller->currentJob->gameId = "other";
    toasts.clear();
    controller->services.repairGame("nh");
    // The request still reaches startJob, but repairGame adds no toast of its own while another
    // job exists.
    EXPECT_EQ(started.size(), 2u);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(GameMaintenanceTest, InstallIntoPassesOnlyAFolderOtherThanTheCurrentOne)
{
    // The first folder differs from the default /games/NightHarbor only in letter case, so no
    // folder is passed. The other two calls name the same new folder, once without and once with
    // the game's name. The stub stores no location, so no call affects the next.
    controller->services.installInto("nh", native("/GAMES/nightharbor"));
    controller->services.installInto("nh", native("/mnt/big"));
    controller->services.installInto("nh", native("/mnt/big/NightHarbor"));
    const std::string big = joinNative(native("/mnt/big"), "NightHarbor");
    EXPECT_EQ(started, (std::vector<StartedJob>{{"nh", std::nullopt, true}, {"nh", big, true}, {"nh", big, true}}));
}

TEST_F(GameMaintenanceTest, MoveStartsAJobWhenInstalledElseRecordsTheLocation)
{
    controller->services.moveInstall("nh", "/mnt/a/NightHarbor");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(controller->installStore.folderOf("nh"), "/mnt/a/NightHarbor");
    // A recorded location alone does not make a game installed.
    EXPECT_EQ(controller->installStore.installedVersion("nh"), std::nullopt);

    // Recording an install without a folder also drops /mnt/a/NightHarbor set above, which is why
    // folderOf is empty at the end.
    controller->installStore.recordInstall("nh", "1.0", std::nullopt, "nh.exe", 10);
    controller->services.moveInstall("nh", "/mnt/b/NightHarbor");
    EXPECT_EQ(started, (std::vector<StartedJob>{{"nh", "/mnt/b/NightHarbor", true}}));
    EXPECT_EQ(lastToast().title, "Moving night harbor");
    EXPECT_EQ(lastToast().message, "Files already in that folder are checked and reused; anything missing is downloaded.");
    // Only the job moves the record: the install record still points to the old folder.
    EXPECT_EQ(controller->installStore.folderOf("nh"), std::nullopt);
}

TEST_F(GameMaintenanceTest, ChoosingALocationForAGameNotInstalledRecordsIt)
{
    choose(); // cancelled dialog
    EXPECT_EQ(offeredFolders, std::vector<std::string>{joinNative(native("/games"), "NightHarbor")});
    // With the name added this becomes /GAMES/NightHarbor, which counts as the current folder, so
    // there is neither a toast nor a record.
    picked = native("/GAMES"); // the current folder in other letter case
    choose();
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(controller->installStore.folderOf("nh"), std::nullopt);

    picked = native("/mnt/big");
    choose();
    const std::string folder = joinNative(native("/mnt/big"), "NightHarbor");
    EXPECT_EQ(controller->installStore.folderOf("nh"), folder);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(lastToast().title, "Install location set");
    EXPECT_EQ(lastToast().message, "night harbor will be installed in " + folder + ". Files already there are checked and reused.");
    // The dialog opened before the choice was recorded, so its last offer is still the default
    // folder.
    EXPECT_EQ(offeredFolders.back(), joinNative(native("/games"), "NightHarbor"));
}

TEST_F(GameMaintenanceTest, ChoosingALocationForAnInstalledGameAsksBeforeMoving)
{
    controller->installStore.recordInstall("nh", "1.0", std::nullopt, "nh.exe", 10);
    game().status = GameStatus::installed;
    picked = "/mnt/big";
    choose(); // no dialog registered: no move
    EXPECT_TRUE(started.empty());

    std::vector<std::string> asked;
    std::function<void()> confirm;
    // The callback is kept instead of run, so the case can see that nothing starts between the
    // question and the player's answer.
    controller->hooks.confirmMove = [&](const std::string& gameId, const std::string& folder, std::function<void()> onConfirm) {
        asked.push_back(gameId + " " + folder);
        confirm = std::move(onConfirm);
    };
    choose();
    const std::string folder = joinNative("/mnt/big", "NightHarbor");
    EXPECT_EQ(asked, std::vector<std::string>{"nh " + folder});
    EXPECT_TRUE(started.empty());
    confirm();
    EXPECT_EQ(started, (std::vector<StartedJob>{{"nh", folder, true}}));
    EXPECT_EQ(lastToast().title, "Moving night harbor");
}

TEST_F(GameMaintenanceTest, ChoosingALocationWithAnInstalledVersionButNoUpdateStatusStartsTheJob)
{
    // An installed version combined with the maintenance status takes a third path: the job starts
    // without confirmMove, which is not registered here, and the toast speaks of a set location,
    // not of a move.
    controller->installStore.recordInstall("nh", "1.0", std::nullopt, "nh.exe", 10);
    game().status = GameStatus::maintenance;
    picked = "/mnt/big";
    choose();
    EXPECT_EQ(started, (std::vector<StartedJob>{{"nh", joinNative("/mnt/big", "NightHarbor"), true}}));
    EXPECT_EQ(lastToast().title, "Install location set");
}

// Adds a scratch disk for real game folders and a capture of debug lines, where a refused deletion
// shows up.
class UninstallTest : public GameMaintenanceTest {
protected:
    void uninstall() { test::await(controller->services.uninstallGame("nh")); }

    // Writes the game's files and a record that matches them. lastPlayed is filled in so that
    // expectRecordsGone can tell it was cleared.
    void installAt(const fs::path& folder)
    {
        touch(folder / "bin/nh.exe");
        touch(folder / "data/level.pak");
        controller->installStore.recordInstall("nh", "1.0", pathToUtf8(folder), "bin/nh.exe", 10);
        game().status = GameStatus::installed;
        game().lastPlayed = "2026-01-01T00:00:00Z";
    }

    // Holds after each uninstall here, even when the folder itself was kept: the game is forgotten
    // in any case.
    void expectRecordsGone()
    {
        EXPECT_EQ(controller->installStore.installedVersion("nh"), std::nullopt);
        EXPECT_EQ(controller->installStore.folderOf("nh"), std::nullopt);
        EXPECT_EQ(game().status, GameStatus::notInstalled);
        EXPECT_EQ(game().lastPlayed, std::nullopt);
    }

    test::TempDir disk;
    test::DebugCapture debug;
};

TEST_F(UninstallTest, DeletesTheInstalledFolderAndEndsItsJob)
{
    const fs::path folder = disk / "NightHarbor";
    installAt(folder);
    // The link points to the folder's own parent, so following it would take keep.txt along.
    fs::create_directory_symlink(disk.path(), folder / "escape"); // a link inside is removed, not followed
    touch(disk / "keep.txt");
    // Client records are keyed by the folder's path and must go with the folder.
    controller->clientRecords.put(pathToUtf8(folder), ClientRecord{});
    controller->currentJob = DownloadJob{.gameId = "nh"};
    uninstall();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(disk / "keep.txt"));
    EXPECT_EQ(controller->clientRecords.find(pathToUtf8(folder)), nullptr);
    expectRecordsGone();
    // A failed deletion writes a debug line, so an empty capture means the folder went without
    // trouble.
    EXPECT_TRUE(debug.lines().empty());
}

TEST_F(UninstallTest, LeavesAnotherGamesJobAlone)
{
    installAt(disk / "NightHarbor");
    controller->currentJob = DownloadJob{.gameId = "other"};
    uninstall();
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(controller->currentJob);
}

TEST_F(UninstallTest, ALocationOnlyRecordGoesWithoutTouchingTheFolder)
{
    const fs::path folder = disk / "NightHarbor";
    touch(folder / "bin/nh.exe");
    // This record has a folder but no installed version, so the files there are not treated as an
    // install to delete.
    controller->installStore.setLocation("nh", pathToUtf8(folder));
    uninstall();
    EXPECT_TRUE(fs::exists(folder / "bin/nh.exe"));
    expectRecordsGone();
}

TEST_F(UninstallTest, NeverDeletesAFolderThatIsNoGameRoot)
{
    // Each candidate holds the game's executable; only the rules keep it.
    const fs::path home = disk / "users/player";
    // HOME points into the scratch disk, so the home folder rule is tried without the real home
    // being involved.
    const test::ScopedEnv homeVariable("HOME", pathToUtf8(home));
    for (const fs::path& folder : {home, disk / "users", disk / "real"})
        touch(folder / "bin/nh.exe");
    fs::create_directory_symlink(disk / "real", disk / "link");
    // Kept as plain strings so that the "/../real" and "/." endings reach the code as written.
    // Both lead to an ordinary folder, so it is the form of the path that gets them refused.
    const std::string folders[] = {
        pathToUtf8(home),                       // the home folder
        pathToUtf8(disk / "users"),             // a folder holding it
        pathToUtf8(disk / "link"),              // a link
        pathToUtf8(disk / "real") + "/../real", // a parent step
        pathToUtf8(disk / "real") + "/.",       // a "." step
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        // Each round records the install again because the uninstall before it cleared the record.
        controller->installStore.recordInstall("nh", "1.0", folder, "bin/nh.exe", 10);
        game().status = GameStatus::installed;
        uninstall();
        expectRecordsGone();
        ASSERT_FALSE(debug.lines().empty());
        // Captured lines pile up over the rounds, so the last one is compared, and the folder in
        // it ties it to this round.
        EXPECT_EQ(debug.lines().back(), "uninstall: delete failed (" + folder + " is not a game folder; nothing deleted)");
    }
    for (const fs::path& folder : {home, disk / "users", disk / "real"})
        EXPECT_TRUE(fs::exists(folder / "bin/nh.exe")) << folder;
    // The link itself must survive too, not only the folder it leads to.
    EXPECT_TRUE(fs::is_symlink(disk / "link"));
}

} // namespace
} // namespace cvn
