#pragma once
// Whether a game can be played at all, and the status that follows from it before
// anything about its install is known.

#include "catalogue/game_status.h"
#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// A text "availability" is taken as it stands, whatever it says. Otherwise "status"
// (text or null) counts when it is "maintenance" or "coming-soon", and everything
// else is "live". None when either member that is read has another type.
std::optional<std::string> availabilityOf(const Json& gameObject);

// maintenance / comingSoon for those two availabilities, notInstalled for any other
// (including availabilities the launcher does not know).
GameStatus initialStatus(std::string_view availability);

} // namespace cvn
