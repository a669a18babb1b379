/*
 * Runs a RegistryAdopter against real registry entries and folders in a temporary directory, then
 * checks which game it starts a job for. The fixture's hooks take the controller's place: two
 * flags answer the adopter's questions and three lists record what it asks for. A test prepares
 * games and entries, runs the adopter to its end and reads the lists, which keep growing over
 * several runs. An adopter remembers which games it has looked up, so a test that needs a fresh
 * look-up builds another one.
 */
#include "core/paths.h"
#include "install/client_record_file.h"
#include "install/registry_adoption.h"
#include "platform/game_registry.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Leaves availability and access at their defaults; a test that needs a closed game or one in
// maintenance sets those itself.
GameRecord game(const std::string& id, const std::string& version = "1.0")
{
    GameRecord g;
    g.id = id;
    g.title = id + " title";
    g.version = version;
    return g;
}

// Registry entries in the real per-user store; the controller's side recorded.
class RegistryAdoptionTest : public ::testing::Test {
protected:
    RegistryAdoptionTest()
    {
        // Both flags are read when the hook is called, so a test can flip them between two runs of
        // the same adopter.
        m_hooks.sessionExists = [this] { return m_session; };
        m_hooks.downloadRunning = [this] { return m_downloading; };
        m_hooks.trustSizes = [this](const std::string& id) { m_trusted.push_back(id); };
        m_hooks.toastInfo = [this](const std::string& title, const std::string& text) {
            m_toasts.push_back(title + " | " + text);
        };
        // Starting a job is just written down. It doesn't set m_downloading, so an earlier job
        // never blocks a later run in the same test.
        m_hooks.startJob = [this](const std::string& id, const std::string& folder) {
            m_jobs.push_back(id + " @ " + folder);
        };
    }

    // A registry entry whose folder exists.
    std::string registered(const std::string& id, const std::string& version)
    {
        const std::string folder = pathToUtf8(m_root.path() / id);
        std::filesystem::create_directories(pathFromUtf8(folder));
        EXPECT_EQ(platform::writeGameRegistryEntry(id, folder, version), "");
        return folder;
    }

    void run(RegistryAdopter& adopter, std::vector<GameRecord> games,
             std::optional<std::set<std::string>> invites = std::nullopt)
    {
        // Waits for the coroutine to finish, so the lists are complete when this returns.
        test::await(adopter.run(std::move(games), std::move(invites), m_installs));
    }

    test::TempDir m_root;
    InstallStore m_installs;
    RegistryAdoptionHooks m_hooks;
    bool m_session = true;
    bool m_downloading = false;
    std::vector<std::string> m_trusted, m_toasts, m_jobs;
};

TEST_F(RegistryAdoptionTest, AdoptsTheFirstEligibleGameWhoseFolderExists)
{
    // The games ahead of "found" each fail for a different reason: already installed, in
    // maintenance, no invite, folder gone, no registry entry. The order matters, because the walk
    // takes the first game that passes.
    GameRecord installed = game("installed");
    GameRecord maintenance = game("maint");
    maintenance.availability = "maintenance";
    GameRecord closed = game("closed");
    closed.access = "invite";
    GameRecord missing = game("missing");
    const GameRecord unregistered = game("unregistered");
    const GameRecord found = game("found", "2.0");
    const GameRecord later = game("later");

    for (const char* id : {"installed", "maint", "closed", "later"})
        registered(id, "1.0");
    // This entry names a folder that was never created, so the look-up succeeds and the folder
    // check is what rejects the game.
    EXPECT_EQ(platform::writeGameRegistryEntry("missing", pathToUtf8(m_root.path() / "not-there"), "1.0"), "");
    const std::string folder = registered("found", "2.0");
    m_installs.recordInstall("installed", "1.0", std::nullopt, "i.exe", 1);

    RegistryAdopter adopter(m_hooks);
    // An empty set means a known list without invites, so "closed" is refused. Passing nullopt
    // would let it through.
    run(adopter, {installed, maintenance, closed, missing, unregistered, found, later}, std::set<std::string>{});
    EXPECT_EQ(m_jobs, (std::vector<std::string>{"found @ " + folder}));
    EXPECT_EQ(m_toasts, (std::vector<std::string>{"found title found | Checking the game files in " + folder + "\u2026"}));
    EXPECT_EQ(m_trusted, (std::vector<std::string>{"found"})) << "same version, no client record";
    // "missing" counts as looked up although it was not adopted, while "installed" is ruled out
    // before its entry is read.
    EXPECT_TRUE(adopter.lookedUp("missing"));
    EXPECT_FALSE(adopter.lookedUp("installed"));
    EXPECT_FALSE(adopter.lookedUp("later")) << "the walk stops at the adopted game";
}

TEST_F(RegistryAdoptionTest, TrustsSizesOnlyForTheSameVersionWithoutARecord)
{
    // Each game misses one of the two conditions: "older" has 0.9 in the registry against 1.0 in
    // the game record, and "recorded" has the same version but already a client record in its
    // folder.
    const std::string older = registered("older", "0.9");
    const std::string recorded = registered("recorded", "1.0");
    ASSERT_TRUE(writeClientRecord(recorded, ClientRecord{"1.0", "b", 1, {}}));
    RegistryAdopter adopter(m_hooks);
    // One game per run, because a single run would stop at the first adopted game and never reach
    // the second. Both still get a job.
    run(adopter, {game("older")});
    run(adopter, {game("recorded")});
    EXPECT_EQ(m_jobs.size(), 2u);
    EXPECT_TRUE(m_trusted.empty());
}

TEST_F(RegistryAdoptionTest, LooksEachGameUpOncePerRun)
{
    registered("nh", "1.0");
    RegistryAdopter adopter(m_hooks);
    run(adopter, {game("nh")});
    // Nothing was recorded as installed and no download is flagged, so the remembered look-up is
    // what prevents a second job.
    run(adopter, {game("nh")});
    EXPECT_EQ(m_jobs.size(), 1u);
}

TEST_F(RegistryAdoptionTest, InviteOnlyGamesNeedAnInviteUnlessTheListIsUnknown)
{
    GameRecord closed = game("closed");
    closed.access = "invite";
    registered("closed", "1.0");
    // Each case gets its own adopter, since one that had already looked "closed" up would skip it
    // whatever the invites say. The two expected jobs come from the unknown list and from the
    // matching invite.
    RegistryAdopter uninvited(m_hooks);
    run(uninvited, {closed}, std::set<std::string>{"other"});
    EXPECT_TRUE(m_jobs.empty());
    RegistryAdopter unknown(m_hooks);
    run(unknown, {closed}, std::nullopt);
    RegistryAdopter invited(m_hooks);
    run(invited, {closed}, std::set<std::string>{"closed"});
    EXPECT_EQ(m_jobs.size(), 2u);
}

TEST_F(RegistryAdoptionTest, DoesNothingWithoutASessionOrWhileDownloading)
{
    registered("nh", "1.0");
    // Both conditions are checked before the look-up. The game is therefore not marked as looked
    // up, and the same adopter can still find it in a later run.
    m_session = false;
    RegistryAdopter adopter(m_hooks);
    run(adopter, {game("nh")});
    m_session = true;
    m_downloading = true;
    run(adopter, {game("nh")});
    EXPECT_TRUE(m_jobs.empty());
    EXPECT_FALSE(adopter.lookedUp("nh"));
}

TEST_F(RegistryAdoptionTest, GivesUpWhenADownloadStartsDuringTheLookUp)
{
    registered("nh", "1.0");
    RegistryAdoptionHooks hooks = m_hooks;
    // Raises the flag after the first download check has passed but before the entry comes back.
    // The real entry is returned, so a second check after the look-up is the one thing that can
    // stop the job. The copied hooks still write to the fixture's lists.
    hooks.readEntry = [this](std::string id) -> QCoro::Task<std::optional<platform::GameRegistryEntry>> {
        m_downloading = true; // the player pressed Install meanwhile
        co_return platform::readGameRegistryEntry(id).entry;
    };
    RegistryAdopter adopter(hooks);
    run(adopter, {game("nh")});
    EXPECT_TRUE(m_jobs.empty());
    EXPECT_TRUE(m_toasts.empty());
}

} // namespace
} // namespace cvn
