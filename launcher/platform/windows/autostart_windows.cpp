#include "platform/autostart.h"

#include "platform/process.h"

namespace cvn::platform {

std::string syncAutostart(bool enabled, const std::filesystem::path& executable)
{
    const std::u8string path8 = executable.u8string();
    const std::vector<Command> commands = windowsAutostartCommands(enabled, std::string(path8.begin(), path8.end()));
    // The first command removes the legacy Run value, which is usually absent.
    runProcess(commands.front().program, commands.front().arguments);
    for (std::size_t i = 1; i < commands.size(); ++i) {
        const ProcessResult result = runProcess(commands[i].program, commands[i].arguments);
        if (!result.started)
            return result.error;
    }
    return {};
}

} // namespace cvn::platform
