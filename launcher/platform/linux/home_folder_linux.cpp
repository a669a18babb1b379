/*
 * Returns HOME from the environment; an unset or empty variable gives none.
 */
#include "platform/home_folder.h"

#include <cstdlib>

namespace cvn::platform {

std::optional<std::string> homeFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return std::string(home);
}

} // namespace cvn::platform
