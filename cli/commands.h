#pragma once
// The commands of `cvn`. Each takes the arguments after its own name and answers
// the process exit code.

#include <string>
#include <vector>

namespace cvn::cli {

inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kNotSignedIn = 3;
// The game was queued behind another process's download and the command did not wait.
inline constexpr int kQueued = 4;

// `cvn settings` prints the four settings; `cvn settings set NAME VALUE` changes one
// through the controller, exactly as the settings screen does (saved, and the logon
// entry brought in step).
int settingsCommand(const std::vector<std::string>& args);

// `cvn login --email EMAIL [--no-remember]` reads the password from standard input
// (never from the command line) and prints the sign-in screen's texts on failure.
int loginCommand(const std::vector<std::string>& args);
// `cvn logout` forgets the remembered sign-in here and at the service.
int logoutCommand(const std::vector<std::string>& args);
// `cvn whoami` restores the remembered session as start-up does: exit 0 and the
// player's name when signed in, 3 when not.
int whoamiCommand(const std::vector<std::string>& args);

// `cvn games [--json]` fetches the catalogue and prints each game with its status as
// the launcher works it out (installs, the signed-in player's bans); 1 when the
// catalogue could not be fetched.
int gamesCommand(const std::vector<std::string>& args);
// `cvn status` prints who is signed in, the installed games, the remembered download
// with what it is doing (running in which process, paused, interrupted) and the
// download queue.
int statusCommand(const std::vector<std::string>& args);
// `cvn uninstall GAME [--yes]` removes an installed game (its folder, when it is a
// game folder, and every record of it) after asking on the terminal unless --yes;
// 1 when the game is not installed or the answer was not yes.
int uninstallCommand(const std::vector<std::string>& args);
// `cvn play GAME` runs the launcher's pre-launch check, starts the game with its play
// session and waits for it to exit (exit 0). A full game waits in the queue, printing
// its place, and starts when admitted; Ctrl+C while queued leaves the queue. Files
// that must be updated or repaired first are downloaded here with the install
// progress (Ctrl+C pauses and remembers the download), then the game starts. 1 when
// the game did not start (the reason is printed), 3 when not signed in.
int playCommand(const std::vector<std::string>& args);

// `cvn install GAME [--dir FOLDER] [--wait]` installs or updates the game (or resumes
// its remembered download) and runs the job in the foreground to its end: 0 when every
// file is in place and verified, 1 with the job's message otherwise, 130 after
// Ctrl+C (paused and remembered; the same command resumes it). While another process
// runs a download the game is queued behind it: 4 (kQueued) at once, or with --wait
// the command waits for the game's turn and then runs its job here.
int installCommand(const std::vector<std::string>& args);
// `cvn repair GAME` checks every file again (trusting no record) and fetches what is
// wrong; `cvn move GAME FOLDER` moves the game to FOLDER. Both run (and queue) like
// install, without waiting.
int repairCommand(const std::vector<std::string>& args);
int moveCommand(const std::vector<std::string>& args);
// `cvn update --all` updates every installed game whose build is behind the catalogue,
// one job after the other in the foreground, as the window's automatic updates would:
// 0 when all are up to date, 1 when one failed (the others still ran) or another
// process runs a download, 130 after Ctrl+C.
int updateCommand(const std::vector<std::string>& args);
// `cvn cancel` abandons the remembered download and its unfinished files.
int cancelCommand(const std::vector<std::string>& args);

} // namespace cvn::cli
