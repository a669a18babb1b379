// Running Windows programs: reg through PATH with its output and exit code, a program
// that is not there, a detached start (the installer's) that outlives the launcher and
// inherits none of its handles, and the autostart entry, whose scheduled task needs a
// task scheduler that wine does not have.
#include "platform/autostart.h"
#include "platform/process.h"

#include "support/child_process.h"
#include "support/held_file.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>


namespace cvn::platform {
namespace {

// The programs Windows starts when this user logs on; the autostart test below writes to it and
// reads from it.
const std::string kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(WindowsProcess, RunsAProgramFoundOnThePathAndGivesItsOutputAndExitCode)
{
    // The inner quotes must survive the command line, and the query below shows whether they did.
    // With /f, reg overwrites a value left by an earlier run instead of asking.
    const ProcessResult added = runProcess("reg", {"add", "HKCU\\Software\\CvnTest", "/v", "Name", "/t", "REG_SZ", "/d",
                                                   "a \"quoted\" value", "/f"});
    ASSERT_TRUE(added.started) << added.error;
    EXPECT_EQ(added.exitCode, 0);
    const ProcessResult query = runProcess("reg", {"query", "HKCU\\Software\\CvnTest", "/v", "Name"});
    EXPECT_EQ(query.exitCode, 0);
    // reg prints the key, name and type around the value, so the text is searched and not compared
    // whole.
    EXPECT_NE(query.standardOutput.find("a \"quoted\" value"), std::string::npos) << query.standardOutput;
    (void)runProcess("reg", {"delete", "HKCU\\Software\\CvnTest", "/f"});
    const ProcessResult missing = runProcess("reg", {"query", "HKCU\\Software\\CvnTest"});
    // reg itself ran and reported the missing key by its exit code. That is kept apart from a
    // program that could not be started.
    EXPECT_TRUE(missing.started);
    EXPECT_NE(missing.exitCode, 0);
}

TEST(WindowsProcess, AProgramThatIsNotOnThePathIsNotStarted)
{
    const ProcessResult result = runProcess("cvn-no-such-program", {});
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, "program not found: cvn-no-such-program");
}

TEST(WindowsProcess, ADetachedProgramRunsWithoutTheLaunchersHandles)
{
    test::WineTempDir dir;
    const auto held = dir / L"held.txt";
    test::writeFile(held, "open in the launcher");
    test::HeldFile handle(held);
    ASSERT_TRUE(handle.open());
    const auto seen = dir / L"seen.txt";

    // The file paths are absolute because startDetached is given no working folder here.
    const DetachedStart start =
        startDetached(test::childProgram(), {"handles", test::utf8(seen.wstring()), handle.text(), test::utf8(held.wstring())});
    ASSERT_TRUE(start.started) << start.error;
    // It answers once started; the program writes its file on its own time.
    for (int i = 0; i < 100 && test::readFile(seen).empty(); ++i)
        ::Sleep(100);
    // The handle stays open until the child has answered or about ten seconds (100 waits of 100
    // ms) have passed. Closed earlier, it would give "0" even if it had been inherited.
    handle.close();
    // No answer in time leaves the text empty, which fails here as well.
    EXPECT_EQ(test::readFile(seen), "0");

    const DetachedStart missing = startDetached(dir / L"missing.exe", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
}

TEST(WindowsAutostart, RemovesTheLegacyRunValue)
{
    // Plants the old value first, so that its absence below is the work of syncAutostart.
    ASSERT_EQ(runProcess("reg", {"add", kRunKey, "/v", "CorvaneGames", "/t", "REG_SZ", "/d", "old.exe", "/f"}).exitCode, 0);
    EXPECT_EQ(syncAutostart(false, currentExecutablePath()), "");
    // reg query ends with a code other than 0 when the value is not there.
    EXPECT_NE(runProcess("reg", {"query", kRunKey, "/v", "CorvaneGames"}).exitCode, 0);
}

TEST(WindowsAutostart, CreatesAndDeletesTheLogonTask)
{
    // schtasks answers with its exit code, 0 when a task of that name exists; its text is not
    // read.
    const auto taskExists = [] {
        return runProcess("schtasks", {"/query", "/tn", kAutostartTaskName}).exitCode == 0;
    };
    // Takes the last of the commands for switching autostart on as the one that creates the task,
    // and runs it alone to see its exit code.
    const Command create = windowsAutostartCommands(true, "C:\\Games\\cvn_launcher.exe").back();
    const ProcessResult created = runProcess(create.program, create.arguments);
    ASSERT_TRUE(created.started) << created.error;
    // A refusal by the system skips the test, but a schtasks that cannot be started at all has
    // already failed it above.
    if (created.exitCode != 0)
        GTEST_SKIP() << "schtasks refuses to create the logon task here (exit code " << created.exitCode
                     << "; wine has no task scheduler behind it and does not know /query): "
                        "the logon task is left to a Windows machine";
    EXPECT_TRUE(taskExists());
    EXPECT_EQ(syncAutostart(false, "C:\\Games\\cvn_launcher.exe"), "");
    EXPECT_FALSE(taskExists());
}

} // namespace
} // namespace cvn::platform
