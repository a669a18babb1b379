// The installer's file name, its log, and the switches it is started with.
#include "selfupdate/installer_files.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

#ifdef _WIN32
constexpr const char* kExtension = ".exe";
#else
constexpr const char* kExtension = ".run"; // the self-extracting shell archive
#endif

// The version becomes part of a file name, so it need not look like a number ("new" passes) but
// must not alter the path.
TEST(InstallerFiles, OnlyAVersionThatNamesAFileGivesAnInstallerPath)
{
    const std::filesystem::path folder = installerFolder("/tmp");
    EXPECT_EQ(folder, std::filesystem::path("/tmp/CorvaneGamesUpdate"));
    EXPECT_EQ(installerFile(folder, "1.1.0"), folder / ("HalvoraGames-Setup-1.1.0" + std::string(kExtension)));
    EXPECT_EQ(installerFile(folder, "new"), folder / ("HalvoraGames-Setup-new" + std::string(kExtension)));
    EXPECT_EQ(installerFile(folder, "2.0.0-rc_1"), folder / ("HalvoraGames-Setup-2.0.0-rc_1" + std::string(kExtension)));
    // Refused are the empty text, both kinds of slash, a leading dot or dash, blanks, a trailing
    // newline and a letter outside ASCII.
    for (const char* unsafe : {"", "../../bin/x", "1.1/0", "1.1\\0", ".hidden", "-1", "1 1", "1.1.0\n", "ü"})
        EXPECT_FALSE(installerFile(folder, unsafe)) << unsafe;
    EXPECT_EQ(setupLogFile(folder, "1.1.0"), folder / "setup-1.1.0.log");
}

TEST(InstallerFiles, TheSwitchesNameTheLogAndTheLaunchersOwnFolder)
{
    const std::vector<std::string> silent = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                             "/RELAUNCH=1", "/LOG=/tmp/u/setup-1.1.0.log"};
    // The running program here is the test binary, not the launcher, so no /DIR switch is
    // expected.
    EXPECT_EQ(installerArguments("/tmp/u/setup-1.1.0.log", "/opt/tests/unit_selfupdate"), silent);

    std::vector<std::string> withDir = silent;
#ifdef _WIN32
    // The upper-case extension checks that the launcher is recognised on Windows whatever the case
    // of its name.
    const char* launcher = "C:\\Games\\Launcher\\CVN_Launcher.EXE";
    withDir.push_back("/DIR=C:\\Games\\Launcher");
#else
    const char* launcher = "/opt/Halvora Games/cvn_launcher";
    // /DIR comes last and holds the bare folder, without quotes even though it contains a space.
    withDir.push_back("/DIR=/opt/Halvora Games");
#endif
    EXPECT_EQ(installerArguments("/tmp/u/setup-1.1.0.log", launcher), withDir);
}

} // namespace
} // namespace cvn
