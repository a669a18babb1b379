/*
 * Chooses the launcher's data folder and default install folder from environment variables, in a
 * fixed order of preference, without creating or checking either.
 */
#include "platform/data_folder.h"

#include <cstdlib>

namespace cvn::platform {
namespace {

const char* nonEmptyEnv(const char* name)
{
    // A variable set to nothing counts as unset; otherwise it would yield a path relative to the
    // working folder.
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

std::optional<std::filesystem::path> dataFolder()
{
    if (const char* xdg = nonEmptyEnv("XDG_DATA_HOME"))
        return std::filesystem::path(xdg) / "CorvaneGames";
    if (const char* home = nonEmptyEnv("HOME"))
        return std::filesystem::path(home) / ".local" / "share" / "CorvaneGames";
    return std::nullopt;
}

std::string defaultInstallDir()
{
    if (const char* home = nonEmptyEnv("HOME"))
        return (std::filesystem::path(home) / "CorvaneGames").string();
    return "/var/games/CorvaneGames";
}

} // namespace cvn::platform
