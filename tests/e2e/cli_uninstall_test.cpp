/*
 * Checks what cvn uninstall removes from disk and from installs.json, and what it leaves alone.
 * The constructor writes the game files and the records by hand, so no test has to sign in or
 * install first. Each test then runs cvn as a new process and compares its exit code and output
 * with the folders and records left behind.
 */
#include "support/cli_process.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::CliResult;

// `cvn uninstall` against the demo catalogue, with Emberfall installed in its own
// folder and Skyreach only given a location.
class CliUninstall : public ::testing::Test {
protected:
    CliUninstall()
    {
        // Each file holds one byte, so the two under Emberfall add up to the 2 bytes its record
        // gives.
        for (const char* file : {"Emberfall/Emberfall.exe", "Emberfall/data/level1.pak", "Sky/notes.txt"}) {
            fs::create_directories((games / file).parent_path());
            std::ofstream(games / file) << "x";
        }
        fs::create_directories(dataFolder());
        // The empty version and executable set the location-only record apart, since both folders
        // exist and hold files. The temporary stream closes at the end of the statement, so the
        // records are on disk before cvn starts.
        std::ofstream(dataFolder() / "installs.json")
            << R"({"emberfall":{"version":"2.3.1","executable":"Emberfall.exe","dir":")" << (games / "Emberfall").string()
            << R"(","bytes":2},"skyreach":{"version":"","executable":"","dir":")" << (games / "Sky").string()
            << R"(","bytes":0}})";
    }

    CliResult cvn(const QStringList& arguments, const std::string& input = {})
    {
        QProcessEnvironment env = test::homeEnvironment(home.path());
        service.addTo(env);
        return test::runProgram(CVN_CLI_BIN, arguments, env, input);
    }

    fs::path dataFolder() const { return home.path() / "data" / "CorvaneGames"; }

    std::string installs() const
    {
        std::ifstream in(dataFolder() / "installs.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::TempDir home;
    // Built from home, so it has to stay declared after it.
    fs::path games = home.path() / "Games";
    test::ServiceProcess service{CVN_SERVICE_BIN};
};

TEST_F(CliUninstall, AsksThenDeletesTheGameFolderAndItsRecord)
{
    ASSERT_TRUE(service.running());
    // Declining comes first because the same install must still be there for the accepted run.
    const CliResult declined = cvn({"uninstall", "emberfall"}, "n\n");
    EXPECT_EQ(declined.code, 1);
    EXPECT_NE(declined.out.find("Uninstall Emberfall?"), std::string::npos) << declined.out;
    EXPECT_TRUE(fs::exists(games / "Emberfall/Emberfall.exe"));

    const CliResult done = cvn({"uninstall", "emberfall"}, "y\n");
    EXPECT_EQ(done.code, 0) << done.err;
    // The question shares this stream, so only the end is compared.
    EXPECT_TRUE(done.out.ends_with("Uninstalled: Emberfall was removed from this PC.\n")) << done.out;
    EXPECT_FALSE(fs::exists(games / "Emberfall"));
    EXPECT_EQ(installs().find("emberfall"), std::string::npos) << installs();
    // Removing one record must keep the others in the file.
    EXPECT_NE(installs().find("skyreach"), std::string::npos) << installs();

    // With --yes no answer is supplied, and a game without a record gives 1.
    const CliResult again = cvn({"uninstall", "emberfall", "--yes"});
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "Emberfall is not installed.\n");
}

TEST_F(CliUninstall, ALocationOnlyRecordGoesAndItsFolderStays)
{
    ASSERT_TRUE(service.running());
    // Here --yes stands before the game, above it stood after; both orders must work.
    const CliResult done = cvn({"uninstall", "--yes", "skyreach"});
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_EQ(done.out, "Uninstalled: Skyreach Tactics was removed from this PC.\n");
    EXPECT_TRUE(fs::exists(games / "Sky/notes.txt"));
    EXPECT_EQ(installs().find("skyreach"), std::string::npos) << installs();
}

TEST_F(CliUninstall, RefusesMalformedArguments)
{
    // No game, two games and an unknown option each give 2, apart from the 1 for a declined or
    // missing game.
    for (const QStringList& arguments : {QStringList{"uninstall"}, QStringList{"uninstall", "a", "b"},
                                         QStringList{"uninstall", "emberfall", "--force"}})
        EXPECT_EQ(cvn(arguments).code, 2) << arguments.join(' ').toStdString();
    // The third case names an installed game, so its files must outlast the refusal.
    EXPECT_TRUE(fs::exists(games / "Emberfall/Emberfall.exe"));
}

} // namespace
} // namespace cvn
