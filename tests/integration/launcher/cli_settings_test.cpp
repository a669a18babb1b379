#include "process_fixture.h"

#include "core/files.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(CliSettings, SetChangesOneSettingThroughTheSamePathAsTheScreen)
{
    test::ProcessFixture fixture;
    std::string out;
    ASSERT_EQ(fixture.runCli({"settings"}, &out), 0);
    EXPECT_NE(out.find("closeOnLaunch true\n"), std::string::npos) << out;

    ASSERT_EQ(fixture.runCli({"settings", "set", "closeOnLaunch", "false"}, &out), 0);
    EXPECT_NE(out.find("closeOnLaunch false\n"), std::string::npos) << out;
    const std::string file = readWholeFile(fixture.home.path() / "data/CorvaneGames/settings.json").value_or("");
    EXPECT_NE(file.find("\"closeOnLaunch\":false"), std::string::npos) << file;

    const auto autostartEntry = fixture.home.path() / "config/autostart/corvanegames-launcher.desktop";
    ASSERT_EQ(fixture.runCli({"settings", "set", "startWithWindows", "true"}), 0);
    EXPECT_TRUE(std::filesystem::exists(autostartEntry));
    ASSERT_EQ(fixture.runCli({"settings", "set", "startWithWindows", "false"}), 0);
    EXPECT_FALSE(std::filesystem::exists(autostartEntry));
}

TEST(CliSettings, RejectsUnknownNamesAndValuesWithoutTouchingTheFile)
{
    test::ProcessFixture fixture;
    EXPECT_EQ(fixture.runCli({"settings", "set", "volume", "3"}), 2);
    EXPECT_EQ(fixture.runCli({"settings", "set", "closeOnLaunch", "maybe"}), 2);
    EXPECT_EQ(fixture.runCli({"settings", "set", "closeOnLaunch"}), 2);
    EXPECT_FALSE(std::filesystem::exists(fixture.home.path() / "data/CorvaneGames/settings.json"));
}

TEST(CliVersion, PrintsTheLauncherVersion)
{
    test::ProcessFixture fixture;
    std::string out;
    ASSERT_EQ(fixture.runCli({"--version"}, &out), 0);
    EXPECT_EQ(out, "cvn 1.0.15\n");
}

} // namespace
} // namespace cvn
