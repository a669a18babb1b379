/*
 * Runs a PowerShell script that shows the folder dialog and takes the chosen path from its output;
 * blank output means no choice.
 */
#include "platform/folder_picker.h"

#include "platform/process.h"

namespace cvn::platform {

FolderChoice pickFolder(const std::string& initialPath)
{
    const ProcessResult result =
        runProcess("powershell", {"-NoProfile", "-STA", "-Command", powerShellFolderScript(initialPath)});
    if (!result.started)
        return {std::nullopt, result.error};
    const std::string& output = result.standardOutput;
    const auto first = output.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {}; // cancelled
    // "C:\Games\r\n" gives first 0 and last 7, so the eight path characters remain.
    const auto last = output.find_last_not_of(" \t\r\n");
    return {output.substr(first, last - first + 1), {}};
}

} // namespace cvn::platform
