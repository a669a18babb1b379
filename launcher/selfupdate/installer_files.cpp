#include "selfupdate/installer_files.h"

#include "core/paths.h"

#include <algorithm>

namespace cvn {
namespace {

#ifdef _WIN32
constexpr std::string_view kLauncherExecutable = "cvn_launcher.exe";
constexpr std::string_view kInstallerExtension = ".exe";
#else
constexpr std::string_view kLauncherExecutable = "cvn_launcher";
constexpr std::string_view kInstallerExtension = ".run";
#endif

// Plain ranges keep the locale out of the decision and are well defined for negative char values,
// unlike std::isalnum.
bool isAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "1.4.2" and "new" pass; "../x" fails on its first character and "a/b" on the slash. The empty
// test must come first, since front() needs at least one character.
bool namesOnlyAFile(std::string_view version)
{
    return !version.empty() && isAsciiAlphanumeric(version.front())
        && std::all_of(version.begin(), version.end(),
                       [](char c) { return isAsciiAlphanumeric(c) || c == '.' || c == '-' || c == '_'; });
}

} // namespace

std::filesystem::path installerFolder(const std::filesystem::path& temporaryFolder)
{
    return temporaryFolder / "CorvaneGamesUpdate";
}

std::optional<std::filesystem::path> installerFile(const std::filesystem::path& folder, std::string_view version)
{
    if (!namesOnlyAFile(version))
        return std::nullopt;
    return folder / pathFromUtf8("HalvoraGames-Setup-" + std::string(version) + std::string(kInstallerExtension));
}

std::filesystem::path setupLogFile(const std::filesystem::path& folder, std::string_view version)
{
    return folder / pathFromUtf8("setup-" + std::string(version) + ".log");
}

std::vector<std::string> installerArguments(const std::filesystem::path& logFile,
                                            const std::filesystem::path& runningExecutable)
{
    std::vector<std::string> arguments = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                          "/RELAUNCH=1", "/LOG=" + pathToUtf8(logFile)};
    // The name is lower-cased before the comparison, so the constant must stay lower case. Any
    // other program, such as a test runner, gets no "/DIR=" switch.
    if (asciiLower(pathToUtf8(runningExecutable.filename())) == kLauncherExecutable)
        arguments.push_back("/DIR=" + pathToUtf8(runningExecutable.parent_path()));
    return arguments;
}

} // namespace cvn
