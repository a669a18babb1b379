#pragma once
// Where the downloaded installer and its log live, and the switches it is started
// with. Pure functions of their inputs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The temporary folder + "CorvaneGamesUpdate".
std::filesystem::path installerFolder(const std::filesystem::path& temporaryFolder);

// "HalvoraGames-Setup-" + version + ".exe" in folder (".run" on Linux, where the
// installer is a self-extracting shell archive). None when the version could
// name something other than a file there: it must start with a letter or digit and
// hold only letters, digits, ".", "-" and "_".
std::optional<std::filesystem::path> installerFile(const std::filesystem::path& folder, std::string_view version);

// folder + "setup-" + version + ".log" (the version already checked by installerFile).
std::filesystem::path setupLogFile(const std::filesystem::path& folder, std::string_view version);

// The silent-setup switches, in order: "/VERYSILENT", "/SUPPRESSMSGBOXES",
// "/NORESTART", "/CLOSEAPPLICATIONS", "/RELAUNCH=1", "/LOG=" + log; then
// "/DIR=" + the launcher's folder when the running program is the launcher itself
// (its file name, lower-cased, is "cvn_launcher.exe", or "cvn_launcher" on Linux).
std::vector<std::string> installerArguments(const std::filesystem::path& logFile,
                                            const std::filesystem::path& runningExecutable);

} // namespace cvn
