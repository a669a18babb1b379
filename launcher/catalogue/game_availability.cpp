/*
 * Derives a game's availability text from its JSON object and maps such a text to the status the
 * game starts with. The text passes through unchanged even when unknown, and only the mapping
 * narrows it.
 */
#include "catalogue/game_availability.h"

#include "catalogue/game_record.h"

namespace cvn {

std::optional<std::string> availabilityOf(const Json& gameObject)
{
    const auto availability = textField(gameObject, "availability");
    if (availability.present())
        return availability.value;
    // Only an absent or null "availability" falls through to "status"; a number here gives none
    // even beside a usable "status".
    if (availability.wrongType())
        return std::nullopt;
    const auto status = textField(gameObject, "status");
    if (status.wrongType())
        return std::nullopt;
    // An unknown "status" such as "beta" ends as "live", whereas the same word in "availability"
    // would be kept.
    if (status.present() && (status.value == kAvailabilityMaintenance || status.value == kAvailabilityComingSoon))
        return status.value;
    return std::string(kAvailabilityLive);
}

GameStatus initialStatus(std::string_view availability)
{
    if (availability == kAvailabilityMaintenance)
        return GameStatus::maintenance;
    if (availability == kAvailabilityComingSoon)
        return GameStatus::comingSoon;
    return GameStatus::notInstalled;
}

} // namespace cvn
