/*
 * Builds what start-at-logon needs, without running or writing it: the two Windows commands as
 * argument lists, and the text and location of the Linux desktop entry. The executable's path is
 * quoted differently for each system.
 */
#include "platform/autostart.h"

#include <cstdlib>

namespace cvn::platform {

std::vector<Command> windowsAutostartCommands(bool enabled, const std::string& executable)
{
    std::vector<Command> commands;
    // The Run value is deleted whether enabled or not, so it cannot start the program beside the
    // task. The /f switch suppresses the confirmation prompt.
    commands.push_back({"reg",
                        {"delete", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "CorvaneGames",
                         "/f"}});
    if (enabled) {
        // The path carries its own quotes inside the /tr argument, so one with spaces still names
        // a single program. Here /f replaces a task of the same name, so repeating the command is
        // fine.
        commands.push_back({"schtasks",
                            {"/create", "/tn", kAutostartTaskName, "/tr", "\"" + executable + "\"", "/sc", "onlogon",
                             "/rl", "highest", "/f"}});
    } else {
        commands.push_back({"schtasks", {"/delete", "/tn", kAutostartTaskName, "/f"}});
    }
    return commands;
}

namespace {

// One argument of an Exec line: always quoted; inside the quotes `"`, "`", `$` and
// `\` are escaped with a backslash, and `%` is doubled (field codes).
std::string execArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// A desktop-entry string value: backslashes doubled, line breaks escaped.
std::string entryValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string xdgAutostartEntry(const std::filesystem::path& executable)
{
    const std::u8string path8 = executable.u8string();
    const std::string path(path8.begin(), path8.end());
    // Two layers of escaping apply, and their order matters: the argument is quoted first, then
    // the result is escaped as an entry value. A path /opt/a$b becomes "/opt/a\$b" and then
    // "/opt/a\\$b"; a reader undoes them in reverse.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvora Games\n"
           "Comment=Start the Halvora Games launcher at logon\n"
           "Exec=" + entryValue(execArgument(path)) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::filesystem::path> xdgAutostartFile()
{
    std::filesystem::path config;
    // A variable that is set but empty counts as unset, which avoids a path relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        return std::nullopt;
    return config / "autostart" / "corvanegames-launcher.desktop";
}

} // namespace cvn::platform
