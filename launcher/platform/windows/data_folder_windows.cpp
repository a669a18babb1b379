/*
 * Places the data folder under APPDATA, with no fallback when that variable is unset or empty, and
 * names a fixed default install folder.
 */
#include "platform/data_folder.h"

#include "platform/windows/environment.h"

namespace cvn::platform {

std::optional<std::filesystem::path> dataFolder()
{
    const auto appData = environmentVariable(L"APPDATA");
    if (!appData)
        return std::nullopt;
    return std::filesystem::path(*appData) / L"CorvaneGames";
}

std::string defaultInstallDir()
{
    return "C:\\CorvaneGames";
}

} // namespace cvn::platform
