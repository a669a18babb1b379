/*
 * Compares the commands for switching autostart on and off with complete expected lists, so order
 * and each argument count. A last test turns the create command into a command line and splits it
 * again, to see what schtasks would receive.
 */
#include "platform/autostart.h"
#include "platform/windows_command_line.h"

#include "windows_argv.h"

#include <gtest/gtest.h>

namespace cvn::platform {
namespace {

const std::string kExecutable = R"(C:\Program Files\Corvane Games\Halvora Games.exe)";

// Both lists begin with this command, so the Run value goes whether autostart is being enabled or
// disabled. The /f switch keeps reg from asking for confirmation.
const Command kDeleteRunValue = {
    "reg", {"delete", R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)", "/v", "CorvaneGames", "/f"}};

TEST(WindowsAutostartCommands, EnabledRemovesTheRunValueThenCreatesTheLogonTask)
{
    const std::vector<Command> expected = {
        kDeleteRunValue,
        {"schtasks",
         {"/create", "/tn", "CorvaneGames Launcher", "/tr", "\"" + kExecutable + "\"", "/sc", "onlogon", "/rl",
          "highest", "/f"}},
    };
    EXPECT_EQ(windowsAutostartCommands(true, kExecutable), expected);
}

TEST(WindowsAutostartCommands, DisabledRemovesTheRunValueThenDeletesTheTask)
{
    const std::vector<Command> expected = {
        kDeleteRunValue,
        {"schtasks", {"/delete", "/tn", "CorvaneGames Launcher", "/f"}},
    };
    EXPECT_EQ(windowsAutostartCommands(false, kExecutable), expected);
}

// schtasks must receive the task command with its quotes, or a path with blanks
// would be split into a program and arguments when the task runs.
TEST(WindowsAutostartCommands, TaskCommandReachesSchtasksWithItsQuotes)
{
    const Command create = windowsAutostartCommands(true, kExecutable).back();
    const std::vector<std::string> received =
        test::splitWindowsCommandLine(windowsCommandLine(create.program, create.arguments));
    // Stops the test before received[5] could read past the end. Index 5 is the /tr value:
    // program, /create, /tn, the task name and /tr come before it.
    ASSERT_EQ(received.size(), create.arguments.size() + 1);
    EXPECT_EQ(received[5], "\"" + kExecutable + "\"");
}

} // namespace
} // namespace cvn::platform
