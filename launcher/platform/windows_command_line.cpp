/*
 * Joins a program and its arguments into one command line. The quoting scans each argument once
 * and holds back every run of backslashes until the next character shows how many must be written.
 */
#include "platform/windows_command_line.h"

#include <cstddef>

namespace cvn::platform {

std::string quoteWindowsArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two stand for the backslash, the third
        // escapes the quote.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // A run still pending here would otherwise escape the closing quote.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        line += " " + quoteWindowsArgument(argument);
    return line;
}

} // namespace cvn::platform
