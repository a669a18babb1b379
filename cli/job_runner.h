#pragma once
// Running an install job in the foreground of `cvn`: the same core and texts as the
// window. On a terminal a progress bar (percent, bytes, speed, time left, current
// file) is redrawn in place; otherwise one line is printed per change of state, file
// or whole percent. Toasts are printed as lines. Ctrl+C pauses the job and remembers
// it (running the command again resumes it). Unlike the window, the command does not
// wait for ever on a fault that keeps coming back: once the job's retry waits have
// grown to their longest, it says what failed and ends, the job remembered.

#include "app/launcher_core.h"

#include <functional>
#include <memory>
#include <string>

namespace cvn {
class InstallJobs;
}

namespace cvn::cli {

// Opens the launcher's core as a command does: restores the remembered session and
// fetches the catalogue. The remembered download, when there is one, becomes the
// paused job it was (it is not resumed here: the command decides). Answers false,
// with a message on standard error, when nobody is signed in or the catalogue could
// not be fetched.
bool openCoreForJobs(LauncherCore& core);

// What the printed toasts leave for the job runner (the last error's text and the
// failure's details for its closing message) and the progress line a toast ends
// before it is printed. The core's hooks share it, so it lives as long as they do.
class CommandConsole;

// Prints the controller's toasts from now on (errors on standard error) into the
// console answered.
std::shared_ptr<CommandConsole> printToasts(LauncherCore& core);
std::shared_ptr<CommandConsole> printToasts(LauncherController& controller);

// Starts the job with start (when the game has no job yet it is expected to create
// one; a paused job of the game is resumed instead) and runs it until the game's job
// is gone. Answers 0 when the game is installed and every file verified; 130 after
// Ctrl+C (the job is paused and remembered); 1 with the job's message when the job was
// refused or abandoned, stopped for the player (a fatal failure), or failed on every
// retry until the wait before the next one reached its longest (5 minutes): the job
// then stays remembered as interrupted, and the command run again resumes it.
int runJobInForeground(LauncherCore& core, CommandConsole& console, const std::string& gameId,
                       const std::function<void()>& start);
// The same on a controller and its install jobs.
int runJobInForeground(LauncherController& controller, InstallJobs& jobs, CommandConsole& console,
                       const std::string& gameId, const std::function<void()>& start);

} // namespace cvn::cli
