/*
 * Checks how a game's status is derived from its catalogue record, the install store, the client
 * record in the game's folder and the build aliases, and how bans are laid over that result. The
 * fixture keeps a store, an alias map and a temporary root folder; install() fills the store and
 * may write a client record, and statusOf() then derives the status from all of them. Installs and
 * aliases therefore have to be in place before the status is asked for. Bans are applied to a
 * whole list, and lifting one derives the status again. The last tests cover the upkeep of the
 * alias map and the text form of a status.
 */
#include "install/install_status.h"
#include "core/paths.h"
#include "install/client_record_file.h"
#include "install/game_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The status and availability keep their defaults, which the derivation treats as a live game. The
// title is built from the id because the default folder name comes from the title, so different
// ids get different folders.
GameRecord liveGame(const std::string& id, const std::string& version, std::optional<std::string> buildId)
{
    GameRecord game;
    game.id = id;
    game.title = id + " game";
    game.version = version;
    game.buildId = std::move(buildId);
    return game;
}

class InstallStatusTest : public ::testing::Test {
protected:
    // Installs the game at its default folder with version, and when given a client
    // record naming build.
    void install(const GameRecord& game, const std::string& version, std::optional<std::string> build)
    {
        // No folder is passed, so the game counts as installed at its default place. The store is
        // filled first because gameFolder() consults it to find where the client record belongs.
        m_installs.recordInstall(game.id, version, std::nullopt, "game.exe", 1);
        if (build) {
            ASSERT_TRUE(writeClientRecord(gameFolder(game, m_installs, root()), ClientRecord{version, *build, 1, {}}));
        }
    }

    // Takes the game by value: the derivation writes into this copy, and the caller's record keeps
    // the status it had. The span makes a list of one game out of it.
    GameStatus statusOf(GameRecord game)
    {
        deriveInstallStatus(std::span(&game, 1), inputs());
        return game.status;
    }

    // The last member, the client record look-up, is left empty, so the record is read from the
    // game's folder on the disk.
    InstallStatusInputs inputs() { return InstallStatusInputs{m_installs, m_aliases, root(), {}}; }
    std::string root() const { return pathToUtf8(m_root.path()); }

    test::TempDir m_root;
    InstallStore m_installs;
    BuildAliasMap m_aliases;
};

TEST_F(InstallStatusTest, FollowsInstalledVersionClientRecordAndAliases)
{
    // When both the catalogue and the client record name a build, the builds decide and the
    // versions are ignored: 1.0 against 2.0 is installed if both builds are b2, and equal versions
    // are an update if the builds differ. Otherwise the versions decide, and only a newer
    // catalogue version is an update.
    struct Case {
        const char* what;
        std::optional<std::string> installed; // none: not installed
        std::string catalogueVersion;
        std::optional<std::string> catalogueBuild;
        std::optional<std::string> recordBuild; // none: no client record
        // Holds the catalogue build first and the installed build second. Both must match for the
        // two to count as one: {"b2", "b1"} no longer helps once the catalogue moves on to b3, nor
        // when b0 is what is installed.
        std::optional<BuildAlias> alias;
        GameStatus expected;
    };
    const Case cases[] = {
        {"not installed", std::nullopt, "1.0", "b1", std::nullopt, std::nullopt, GameStatus::notInstalled},
        {"chosen folder only", "", "1.0", "b1", std::nullopt, std::nullopt, GameStatus::notInstalled},
        {"no record, same version", "1.9", "1.9", "b1", std::nullopt, std::nullopt, GameStatus::installed},
        {"no record, newer catalogue", "1.9", "2.0", "b1", std::nullopt, std::nullopt, GameStatus::update},
        {"no record, older catalogue", "2.0", "1.9", "b1", std::nullopt, std::nullopt, GameStatus::installed},
        {"record on the catalogue build", "1.0", "2.0", "b2", "b2", std::nullopt, GameStatus::installed},
        {"record on another build", "2.0", "2.0", "b2", "b1", std::nullopt, GameStatus::update},
        {"alias says the builds are one", "2.0", "2.0", "b2", "b1", BuildAlias{"b2", "b1"}, GameStatus::installed},
        {"alias for another catalogue build", "2.0", "2.0", "b3", "b1", BuildAlias{"b2", "b1"}, GameStatus::update},
        {"alias for another installed build", "2.0", "2.0", "b2", "b0", BuildAlias{"b2", "b1"}, GameStatus::update},
        {"record without build id counts as none", "1.9", "2.0", "b2", "", std::nullopt, GameStatus::update},
        {"no catalogue build: record ignored", "2.0", "2.0", std::nullopt, "b1", std::nullopt, GameStatus::installed},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one fixture, so each gets an id of its own (g0, g1 and so on). Otherwise
        // an install, client record or alias from an earlier case would change the result of a
        // later one.
        const GameRecord game = liveGame("g" + std::to_string(n++), c.catalogueVersion, c.catalogueBuild);
        if (c.installed)
            install(game, *c.installed, c.recordBuild);
        if (c.alias)
            m_aliases[game.id] = *c.alias;
        EXPECT_EQ(statusOf(game), c.expected) << c.what;
    }
}

TEST_F(InstallStatusTest, ReadsTheRecordInTheChosenFolder)
{
    const GameRecord game = liveGame("nh", "2.0", "b2");
    test::TempDir chosen;
    // The versions are equal here, so the result depends on the builds alone: b2 in the chosen
    // folder gives installed, while b1 from the default folder would give update.
    m_installs.recordInstall(game.id, "2.0", pathToUtf8(chosen.path()), "nh.exe", 1);
    ASSERT_TRUE(writeClientRecord(pathToUtf8(chosen.path()), ClientRecord{"2.0", "b2", 1, {}}));
    // A stale record in the default folder must not be the one consulted.
    ASSERT_TRUE(writeClientRecord(joinNative(root(), defaultFolderName(game.title)), ClientRecord{"1.0", "b1", 1, {}}));
    EXPECT_EQ(statusOf(game), GameStatus::installed);
}

TEST_F(InstallStatusTest, UsesTheGivenRecordLookUp)
{
    const GameRecord game = liveGame("nh", "2.0", "b2");
    install(game, "2.0", "b1"); // on disk: another build
    InstallStatusInputs cached = inputs();
    std::string askedFolder;
    // A given look-up replaces the read from the disk. The file says b1, which would be an update,
    // so the installed result can come only from the b2 answered here.
    cached.clientRecord = [&](const GameRecord&, const std::string& folder) {
        askedFolder = folder;
        return std::optional(ClientRecord{"2.0", "b2", 1, {}}); // in memory: the current build
    };
    GameRecord copy = game;
    deriveInstallStatus(std::span(&copy, 1), cached);
    EXPECT_EQ(copy.status, GameStatus::installed);
    // The look-up is handed the folder already worked out, so it need not repeat the choice
    // between a chosen and a default folder.
    EXPECT_EQ(askedFolder, gameFolder(game, m_installs, root()));
}

TEST_F(InstallStatusTest, GamesThatAreNotLiveKeepTheirStatus)
{
    GameRecord maintenance = liveGame("m", "1.0", std::nullopt);
    maintenance.availability = "maintenance";
    maintenance.status = GameStatus::maintenance;
    GameRecord beta = liveGame("b", "1.0", std::nullopt);
    beta.availability = "beta";
    // Both games are recorded with the catalogue's own version, so a derivation would make them
    // installed. The expected values show that none takes place; beta simply keeps its default
    // status.
    install(maintenance, "1.0", std::nullopt);
    install(beta, "1.0", std::nullopt);
    EXPECT_EQ(statusOf(maintenance), GameStatus::maintenance);
    EXPECT_EQ(statusOf(beta), GameStatus::notInstalled);
}

TEST_F(InstallStatusTest, BansOverrideAndReleaseRestoresTheStatus)
{
    std::vector<GameRecord> games = {liveGame("live", "1.0", std::nullopt), liveGame("soon", "1.0", std::nullopt),
                                     liveGame("busy", "1.0", std::nullopt), liveGame("free", "1.0", std::nullopt)};
    games[1].availability = "coming-soon";
    games[1].status = GameStatus::comingSoon;
    games[2].status = GameStatus::installing; // the running download
    install(games[0], "1.0", std::nullopt);

    // The set is the complete list of banned ids and not a change to an earlier one, which is why
    // the empty set further down lifts all three bans.
    applyGameBans(games, {"live", "soon", "busy"}, inputs());
    EXPECT_EQ(games[0].status, GameStatus::banned);
    EXPECT_EQ(games[1].status, GameStatus::banned);
    EXPECT_EQ(games[2].status, GameStatus::banned); // a ban shows over a download
    EXPECT_EQ(games[3].status, GameStatus::notInstalled);

    // Changed between the two calls to show that only banned games are derived again. If every
    // game were, this one would fall back to notInstalled and its running download would vanish
    // from view.
    games[3].status = GameStatus::installing; // not banned, never was: left alone
    applyGameBans(games, {}, inputs());
    EXPECT_EQ(games[0].status, GameStatus::installed);  // derived again
    EXPECT_EQ(games[1].status, GameStatus::comingSoon); // from its availability
    // The status from before the ban is not remembered. Nothing is recorded as installed for
    // "busy", so the derivation gives notInstalled and not the earlier installing.
    EXPECT_EQ(games[2].status, GameStatus::notInstalled);
    EXPECT_EQ(games[3].status, GameStatus::installing);
}

TEST(BuildAliasMap, RemembersOnlyADifferingCatalogueBuild)
{
    BuildAliasMap aliases;
    noteInstalledBuild(aliases, "nh", std::string("cat"), "inst");
    EXPECT_EQ(aliases.at("nh"), (BuildAlias{"cat", "inst"}));
    // Equal builds need no alias, and the old one must be erased, not just left unwritten, because
    // it describes an install that has been replaced.
    noteInstalledBuild(aliases, "nh", std::string("same"), "same");
    EXPECT_FALSE(aliases.contains("nh"));
    // Puts the alias back, so that its absence after the next call is due to the missing catalogue
    // build and not to the erasure above.
    noteInstalledBuild(aliases, "nh", std::string("cat"), "inst");
    noteInstalledBuild(aliases, "nh", std::nullopt, "inst");
    EXPECT_FALSE(aliases.contains("nh"));
}

TEST(GameStatusText, IsTheEnumerationNameWithItsPrefix)
{
    EXPECT_EQ(gameStatusText(GameStatus::comingSoon), "GameStatus.comingSoon");
    EXPECT_EQ(gameStatusText(GameStatus::notInstalled), "GameStatus.notInstalled");
}

} // namespace
} // namespace cvn
