#pragma once
// Keeps the start-at-logon entry in step with the "start with the system" setting.
//   Windows: removes the old Run value, then creates or deletes the logon scheduled
//            task "CorvaneGames Launcher" (highest run level) with reg and schtasks.
//   Linux:   writes or removes an XDG autostart entry in $XDG_CONFIG_HOME/autostart
//            (else ~/.config/autostart).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cvn::platform {

inline constexpr const char* kAutostartTaskName = "CorvaneGames Launcher";

struct Command {
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const Command&) const = default;
};

// The two Windows commands, in order: delete the legacy Run value; create (enabled)
// or delete (disabled) the scheduled task running executable with no arguments.
std::vector<Command> windowsAutostartCommands(bool enabled, const std::string& executable);

// The XDG desktop entry that starts executable at logon.
std::string xdgAutostartEntry(const std::filesystem::path& executable);

// The XDG autostart file, or none when neither XDG_CONFIG_HOME nor HOME is set.
std::optional<std::filesystem::path> xdgAutostartFile();

// Applies the setting. Answers an error text when the entry could not be written
// or the program that manages it could not be started; empty on success. Failures
// of the legacy clean-up are ignored.
std::string syncAutostart(bool enabled, const std::filesystem::path& executable);

} // namespace cvn::platform
