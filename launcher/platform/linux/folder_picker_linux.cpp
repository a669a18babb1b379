#include "platform/folder_picker.h"

#include "platform/process.h"

namespace cvn::platform {
namespace {

// Only an absolute start folder is passed on: it cannot be mistaken for an option.
bool usableStart(const std::string& initialPath)
{
    return !initialPath.empty() && initialPath.front() == '/';
}

ProcessResult runZenity(const std::string& initialPath)
{
    std::vector<std::string> arguments = {"--file-selection", "--directory"};
    // A name ending in '/' makes zenity open inside that folder rather than beside it.
    if (usableStart(initialPath))
        arguments.push_back("--filename=" + initialPath + (initialPath.back() == '/' ? "" : "/"));
    return runProcess("zenity", arguments);
}

ProcessResult runKdialog(const std::string& initialPath)
{
    std::vector<std::string> arguments = {"--getexistingdirectory"};
    if (usableStart(initialPath))
        arguments.push_back(initialPath);
    return runProcess("kdialog", arguments);
}

} // namespace

FolderChoice pickFolder(const std::string& initialPath)
{
    ProcessResult result = runZenity(initialPath);
    if (!result.started) {
        const ProcessResult kdialog = runKdialog(initialPath);
        if (!kdialog.started)
            return {std::nullopt, "no folder dialog: zenity: " + result.error + ", kdialog: " + kdialog.error};
        result = kdialog;
    }
    // Both print the folder and a line feed. Only that line end goes: a Linux folder
    // name may begin or end with a blank.
    std::string folder = std::move(result.standardOutput);
    if (!folder.empty() && folder.back() == '\n')
        folder.pop_back();
    if (!folder.empty() && folder.back() == '\r')
        folder.pop_back();
    if (folder.empty())
        return {}; // cancelled
    return {std::move(folder), {}};
}

} // namespace cvn::platform
