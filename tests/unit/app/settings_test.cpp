/*
 * Checks how launcher settings travel between settings.json, the Settings value in memory and a
 * running LauncherController. The fixture writes a file into a temporary folder, loads it and
 * collects the debug lines, so a test can compare both the resulting values and what was logged.
 * Loading yields the settings together with a store, and saving goes back through that store. The
 * remaining tests set members by name from text, follow the live download limit through a
 * controller, and resolve the data folder from environment variables.
 */
#include "core/debug_log.h"
#include "app/launcher_controller.h"
#include "app/settings.h"
#include "core/files.h"
#include "platform/data_folder.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so TearDown has to replace it before debugLines is
        // destroyed; otherwise a later debug line would write into a dead object.
        setDebugSink([this](std::string_view line) { debugLines.emplace_back(line); });
    }
    void TearDown() override { setDebugSink({}); }

    // Overwrites the whole file on each call, so one test can run many cases without content
    // carrying over. Collected debug lines do carry over until a test clears them.
    LoadedSettings loadFrom(const std::string& content)
    {
        writeFileInPlace(dir.path() / "settings.json", content);
        return loadSettings(dir.path());
    }

    test::TempDir dir;
    std::vector<std::string> debugLines;
};

TEST_F(SettingsFile, EachMemberOfTheRightTypeReplacesItsDefaultAlone)
{
    const Settings defaults = defaultSettings();
    struct Case {
        const char* content;
        Settings expected;
    };
    // The braces fill installDir, language, startWithWindows and closeOnLaunch in that order. In
    // the second case "yes" is no boolean, so startWithWindows stays false while the language
    // beside it is still taken.
    const Case cases[] = {
        {R"({"closeOnLaunch":false})", {defaults.installDir, "English", false, false}},
        {R"({"startWithWindows":"yes","language":"Deutsch"})", {defaults.installDir, "Deutsch", false, true}},
        {R"({"installDir":"/games","language":null,"startWithWindows":true,"extra":[1]})",
         {"/games", "English", true, true}},
        {R"({"installDir":5,"closeOnLaunch":0})", defaults},
        {R"({"autoUpdate":true})", [&] {
             Settings updating = defaults;
             updating.autoUpdate = true;
             return updating;
         }()},
        {R"({"autoUpdate":"on"})", defaults},
        {R"({})", defaults},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadFrom(c.content).settings, c.expected) << c.content;
    }
    // The lines were not cleared between cases, so this covers every load above: a member of the
    // wrong type falls back silently, unlike a damaged file.
    EXPECT_TRUE(debugLines.empty());
}

TEST_F(SettingsFile, DamagedFileGivesDefaultsAndSaysWhy)
{
    // An array instead of an object, a cut-off object, bytes that are not valid UTF-8, and an
    // empty file.
    const char* damaged[] = {"[1,2]", "{\"installDir\":", "\xFF\xFE", ""};
    for (const char* content : damaged) {
        debugLines.clear();
        EXPECT_EQ(loadFrom(content).settings, defaultSettings()) << content;
        ASSERT_EQ(debugLines.size(), 1u) << content;
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the reason in the brackets open.
        EXPECT_EQ(debugLines[0].rfind("settings: unreadable, using defaults (", 0), 0u) << debugLines[0];
    }
}

TEST_F(SettingsFile, SaveWritesExactlyItsMembersInOrderAndKeepsNothingElse)
{
    LoadedSettings loaded = loadFrom(R"({"closeOnLaunch":false,"unknown":1})");
    loaded.settings.installDir = "/data/games";
    ASSERT_TRUE(saveSettings(loaded.store, loaded.settings));
    // The unknown member from the loaded file is gone, and an unset limit is written as null
    // rather than left out.
    EXPECT_EQ(readWholeFile(dir.path() / "settings.json").value_or(""),
              R"({"installDir":"/data/games","language":"English","startWithWindows":false,"closeOnLaunch":false,)"
                  R"("downloadLimit":null,"autoUpdate":false})");
    EXPECT_EQ(loadSettings(dir.path()).settings, loaded.settings);

    loaded.settings.downloadLimit = 12.5;
    ASSERT_TRUE(saveSettings(loaded.store, loaded.settings));
    EXPECT_NE(readWholeFile(dir.path() / "settings.json").value_or("").find(R"("downloadLimit":12.5,)"),
              std::string::npos);
    EXPECT_EQ(loadSettings(dir.path()).settings, loaded.settings);
}

// A limit that is no speed means no limit, with a line that says why; the other
// members are read as usual.
TEST_F(SettingsFile, ADownloadLimitThatIsNoSpeedMeansNoLimitWithALogLine)
{
    // 7.25 comes back as 7.3, so limits are rounded to one decimal. An explicit null is an
    // ordinary way to say no limit and logs nothing, while zero, a negative, a huge number, a
    // string and an array log one line each.
    const struct {
        const char* content;
        std::optional<double> limit;
        bool logged;
    } cases[] = {
        {R"({"downloadLimit":12.5})", 12.5, false},
        {R"({"downloadLimit":7.25})", 7.3, false},
        {R"({"downloadLimit":null})", std::nullopt, false},
        {R"({"downloadLimit":0})", std::nullopt, true},
        {R"({"downloadLimit":-3})", std::nullopt, true},
        {R"({"downloadLimit":1e300})", std::nullopt, true},
        {R"({"downloadLimit":"12.5"})", std::nullopt, true},
        {R"({"downloadLimit":[5]})", std::nullopt, true},
    };
    for (const auto& c : cases) {
        debugLines.clear();
        // Inserting after the opening brace gives {"closeOnLaunch":false,"downloadLimit":...}. As
        // closeOnLaunch defaults to true, reading false proves the bad limit did not discard the
        // rest of the file.
        const Settings read = loadFrom(std::string(c.content).insert(1, R"("closeOnLaunch":false,)")).settings;
        EXPECT_EQ(read.downloadLimit, c.limit) << c.content;
        EXPECT_FALSE(read.closeOnLaunch) << c.content;
        EXPECT_EQ(debugLines.size(), c.logged ? 1u : 0u) << c.content;
    }
}

TEST_F(SettingsFile, WithoutADataFolderSettingsWorkButAreNeverWritten)
{
    LoadedSettings loaded = loadSettings(std::nullopt);
    EXPECT_EQ(loaded.settings, defaultSettings());
    loaded.settings.closeOnLaunch = false;
    EXPECT_FALSE(saveSettings(loaded.store, loaded.settings));
}

TEST_F(SettingsFile, FailedSaveIsReportedAndTheValueStaysForTheRun)
{
    // The folder does not exist yet when it is loaded; a plain file then takes its path, so the
    // save cannot succeed. The single debug line expected below also shows that loading from a
    // missing folder logs nothing.
    LoadedSettings loaded = loadSettings(dir.path() / "not-a-folder");
    writeFileInPlace(dir.path() / "not-a-folder", "a file where the folder should be");
    loaded.settings.language = "Français";
    EXPECT_FALSE(saveSettings(loaded.store, loaded.settings));
    ASSERT_EQ(debugLines.size(), 1u);
    EXPECT_EQ(debugLines[0].rfind("settings: save failed (", 0), 0u);
    EXPECT_EQ(loaded.settings.language, "Français");
}

// An empty result means the value was accepted; any other text means it was refused.
TEST(SettingByName, AcceptsEachNameWithValuesOfItsType)
{
    Settings settings = defaultSettings();
    EXPECT_EQ(setSettingByName(settings, "autoUpdate", "true"), "");
    EXPECT_TRUE(settings.autoUpdate);
    EXPECT_EQ(setSettingByName(settings, "closeOnLaunch", "false"), "");
    EXPECT_FALSE(settings.closeOnLaunch);
    EXPECT_EQ(setSettingByName(settings, "startWithWindows", "true"), "");
    EXPECT_TRUE(settings.startWithWindows);
    EXPECT_EQ(setSettingByName(settings, "installDir", "/srv/games"), "");
    EXPECT_EQ(settings.installDir, "/srv/games");
    EXPECT_EQ(setSettingByName(settings, "downloadLimit", "12.5"), "");
    EXPECT_EQ(settings.downloadLimit, 12.5);
    // The limit is 12.5 at this point, so the zero has to clear an existing value, not just leave
    // an empty one alone.
    EXPECT_EQ(setSettingByName(settings, "downloadLimit", "0"), "") << "no speed: no limit";
    EXPECT_FALSE(settings.downloadLimit);
    // Snapshot to show that a wrong value type, an empty folder and an unknown name each leave all
    // settings as they were.
    const Settings before = settings;
    EXPECT_NE(setSettingByName(settings, "startWithWindows", "yes"), "");
    EXPECT_NE(setSettingByName(settings, "installDir", ""), "");
    EXPECT_NE(setSettingByName(settings, "volume", "3"), "");
    EXPECT_EQ(settings, before);
}

// The transfer thread reads the limit from the controller's live value: a settings
// change reaches a running download through it, and a limit in the file is there from
// the start.
TEST_F(SettingsFile, TheControllersLiveLimitFollowsTheSetting)
{
    writeFileInPlace(dir.path() / "settings.json", R"({"downloadLimit":5})");
    LauncherController controller({}, InstallStore{}, dir.path());
    EXPECT_EQ(controller.downloadRate->bytesPerSecond(), 5 * 1'048'576);
    // Taken before the changes, as a running download would hold it. If updateSettings swapped in
    // a new object instead of changing this one, the pointer would keep reporting the old 5 *
    // 1,048,576 bytes.
    const std::shared_ptr<const DownloadRateLimit> seenByADownload = controller.downloadRate;
    controller.updateSettings([](Settings& s) { s.downloadLimit = 12.5; });
    // One unit of the setting is 1,048,576 bytes per second, so 12.5 gives 13,107,200. After the
    // reset below, 0 stands for no limit.
    EXPECT_EQ(seenByADownload->bytesPerSecond(), 13'107'200);
    controller.updateSettings([](Settings& s) { s.downloadLimit.reset(); });
    EXPECT_EQ(seenByADownload->bytesPerSecond(), 0);
}

TEST(DataFolder, FollowsXdgThenHomeAndIsNoneWithoutEither)
{
    {
        test::ScopedEnv xdg("XDG_DATA_HOME", "/x/data");
        EXPECT_EQ(platform::dataFolder(), std::filesystem::path("/x/data/CorvaneGames"));
    }
    {
        // An empty variable counts as unset, so the lookup moves on to HOME and adds .local/share
        // itself.
        test::ScopedEnv xdg("XDG_DATA_HOME", "");
        test::ScopedEnv home("HOME", "/home/p");
        EXPECT_EQ(platform::dataFolder(), std::filesystem::path("/home/p/.local/share/CorvaneGames"));
        // The default install folder sits directly under HOME, apart from the data folder.
        EXPECT_EQ(platform::defaultInstallDir(), "/home/p/CorvaneGames");
    }
    {
        test::ScopedEnv xdg("XDG_DATA_HOME", "");
        test::ScopedEnv home("HOME", "");
        EXPECT_FALSE(platform::dataFolder());
    }
}

} // namespace
} // namespace cvn
