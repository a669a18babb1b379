// Installing a fetched catalogue: statuses in their order (install state, then the
// running download, then bans), an empty answer never clearing a list, and the
// steps that may fail on their own.
#include "catalogue_fixture.h"

#include <stdexcept>

namespace cvn {
namespace {

using test::liveGame;

// Works on a fixed catalogue of five games and reads the resulting statuses back by id.
class ApplyCatalogueTest : public test::CatalogueTest {
protected:
    std::vector<GameRecord> catalogue() const
    {
        // This game arrives with a maintenance status of its own, which has to survive unless a
        // ban overrides it.
        GameRecord closed = liveGame("e", "Echo");
        closed.availability = kAvailabilityMaintenance;
        closed.status = GameStatus::maintenance;
        return {liveGame("a", "Alpha"), liveGame("b", "Bravo", "2.0"), liveGame("c", "Charlie"),
                liveGame("d", "Delta"), closed};
    }

    // Keyed by id, so the comparison does not depend on the order of the list.
    std::map<std::string, GameStatus> statuses() const
    {
        std::map<std::string, GameStatus> result;
        for (const GameRecord& game : controller->games)
            result[game.id] = game.status;
        return result;
    }
};

TEST_F(ApplyCatalogueTest, InstallStateThenTheRunningDownloadThenBans)
{
    // "a" and "d" are recorded at the catalogue's version 1.0, "b" at 1.9 against 2.0, which gives
    // update, and "c" not at all.
    controller->installStore.recordInstall("a", "1.0", std::nullopt, "a.exe", 0);
    controller->installStore.recordInstall("b", "1.9", std::nullopt, "b.exe", 0);
    controller->installStore.recordInstall("d", "1.0", std::nullopt, "d.exe", 0);
    struct Case {
        const char* downloading;
        std::set<std::string> banned;
        std::map<std::string, GameStatus> expected;
    };
    using S = GameStatus;
    // In the first case "c" is downloading and shows installing. In the second the download has
    // moved to "d", so "c" falls back to notInstalled, and "d" is installed, downloading and
    // banned at once: the ban is applied last and wins. It also wins over the maintenance status
    // of "e".
    const Case cases[] = {
        {"c", {}, {{"a", S::installed}, {"b", S::update}, {"c", S::installing}, {"d", S::installed}, {"e", S::maintenance}}},
        {"d", {"d", "e"}, {{"a", S::installed}, {"b", S::update}, {"c", S::notInstalled}, {"d", S::banned}, {"e", S::banned}}},
    };
    for (const Case& c : cases) {
        const std::string downloading = c.downloading;
        // The name is captured by value, so the service keeps its own copy.
        controller->services.activeDownloadGameId = [downloading] { return std::optional(downloading); };
        controller->gameBans.clear();
        for (const std::string& id : c.banned)
            controller->gameBans[id] = BanState{"Abuse", std::nullopt};
        service->applyCatalogue(catalogue());
        EXPECT_EQ(statuses(), c.expected) << "downloading " << downloading;
    }
}

TEST_F(ApplyCatalogueTest, AnEmptyAnswerNeverReplacesAList)
{
    // With the flag already set and no games, an empty answer still notifies, because the screens
    // have to show that nothing is available.
    controller->catalogueUnavailable = true;
    service->applyCatalogue({});
    EXPECT_TRUE(controller->catalogueUnavailable) << "still nothing to show";
    EXPECT_EQ(notifications, 1);

    service->applyCatalogue(catalogue());
    EXPECT_FALSE(controller->catalogueUnavailable);
    EXPECT_EQ(controller->games.size(), 5u);
    EXPECT_EQ(notifications, 2);

    // The list is now filled, so the empty answer is dropped without a notification.
    service->applyCatalogue({});
    EXPECT_EQ(controller->games.size(), 5u);
    EXPECT_EQ(notifications, 2) << "nothing changed, nothing to tell";
}

TEST_F(ApplyCatalogueTest, AnUnusableRememberedDownloadIsForgottenAndLogged)
{
    // The old controller has to go before the file is written, and the new one has to be created
    // after it, since the remembered download is picked up from the folder at construction. The
    // service is rebuilt because it was tied to the old controller. The new controller has none of
    // the fixture's listeners and hooks.
    controller.reset();
    ASSERT_TRUE(writeFileInPlace(data.path() / "download_resume.json", R"({"id":"a","received":5,"total":9})"));
    controller = std::make_unique<LauncherController>(std::vector<GameRecord>{}, InstallStore{}, data.path());
    service = std::make_unique<CatalogueService>(*api, *controller, log, [this] {
        return InstallStatusInputs{controller->installStore, controller->buildAliases, controller->settings.installDir, {}};
    });
    ASSERT_TRUE(controller->rememberedDownload.remembered());
    int restores = 0;
    // The exception text contains the service address on purpose, to show that the log replaces it
    // with <api>.
    controller->services.restoreRememberedDownload = [&restores] {
        ++restores;
        throw std::runtime_error("folder of https://api.example.com:8443 is gone");
    };
    service->applyCatalogue(catalogue());

    EXPECT_EQ(restores, 1);
    EXPECT_FALSE(controller->rememberedDownload.remembered());
    EXPECT_FALSE(std::filesystem::exists(data.path() / "download_resume.json"));
    // The leading blank is the one after the time stamp, so the message is matched from its first
    // word to the line end.
    EXPECT_NE(logText().find(" remembered download unusable, forgotten: folder of <api> is gone\n"), std::string::npos)
        << logText();
    EXPECT_EQ(controller->games.size(), 5u) << "the list is shown anyway";
}

TEST_F(ApplyCatalogueTest, TheRegistryAdoptionStartsOnlyWhileSignedIn)
{
    int adoptions = 0;
    controller->services.adoptInstalledGames = [&adoptions] { ++adoptions; };
    service->applyCatalogue(catalogue());
    EXPECT_EQ(adoptions, 0);
    // The token is the only difference between the two calls, so it alone decides whether the
    // adoption starts.
    controller->accessToken = "token";
    service->applyCatalogue(catalogue());
    EXPECT_EQ(adoptions, 1);
}

TEST_F(ApplyCatalogueTest, LeftoverCacheFilesAreDeleted)
{
    // Both files must exist first, or the checks below would pass without any deletion.
    for (const char* name : {"catalogue_cache.json", "catalogue_cache.etag"})
        ASSERT_TRUE(writeFileInPlace(data.path() / name, "old"));
    CatalogueService::deleteLegacyCache(data.path());
    EXPECT_FALSE(std::filesystem::exists(data.path() / "catalogue_cache.json"));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "catalogue_cache.etag"));
    CatalogueService::deleteLegacyCache(data.path()); // nothing left: no error
    CatalogueService::deleteLegacyCache(std::nullopt);
}

} // namespace
} // namespace cvn
