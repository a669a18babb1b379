#include "platform/game_registry.h"

#include "platform/process.h"
#include "platform/reg_commands.h"
#include "platform/windows/windows_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {

std::string writeGameRegistryEntry(const std::string& gameId, const std::string& folder, const std::string& version)
{
    const auto key = gameRegistryKeyPath("HKCU", gameId);
    if (!key)
        return "unusable game id";
    for (const Command& command : regWriteCommands(*key, folder, version)) {
        const ProcessResult result = runProcess(command.program, command.arguments);
        // Stops at the first command that cannot start; values written by earlier commands stay.
        if (!result.started)
            return result.error;
    }
    return {};
}

GameRegistryRead readGameRegistryEntry(const std::string& gameId)
{
    GameRegistryRead read;
    for (const char* hive : {"HKCU", "HKLM"}) {
        const auto key = gameRegistryKeyPath(hive, gameId);
        if (!key)
            return read;
        const Command query = regQueryCommand(*key);
        const ProcessResult result = runProcess(query.program, query.arguments);
        if (!result.started) {
            read.failures.push_back(result.error);
            continue;
        }
        if (result.exitCode != 0)
            continue;
        // reg prints in its console's code page, the OEM one of a console it was given.
        const auto values = parseRegQueryValues(fromCodePage(result.standardOutput, ::GetOEMCP()));
        const auto path = values.find("InstallPath");
        if (path == values.end() || path->second.empty())
            continue;
        if (path->second.find('?') != std::string::npos) {
            read.failures.push_back(std::string(hive) + " install path holds characters the console code page cannot show");
            continue;
        }
        const auto version = values.find("Version");
        read.entry = GameRegistryEntry{path->second,
                                       version == values.end() ? std::nullopt : std::optional(version->second)};
        return read;
    }
    return read;
}

void deleteGameRegistryEntry(const std::string& gameId)
{
    if (const auto key = gameRegistryKeyPath("HKCU", gameId)) {
        const Command command = regDeleteCommand(*key);
        (void)runProcess(command.program, command.arguments);
    }
}

} // namespace cvn::platform
