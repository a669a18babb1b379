#pragma once
// Reading the service's catalogue and notification objects into records.
//
// The catalogue is read all or nothing: a missing required member, a member of the
// wrong type (also in members that are checked but not kept: "featured", "tags",
// "specs", "patchNotes"), a non-hexadecimal accent or an array element that is not an
// object makes the whole text unreadable, so a half-understood catalogue never
// replaces a good one. Absent or null optional members take their defaults.

#include "catalogue/game_record.h"
#include "catalogue/notification.h"
#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The catalogue response text: a JSON array of game objects, in the array's order.
// On failure answers none and, when error is given, says which member of which game.
std::optional<std::vector<GameRecord>> parseCatalogue(std::string_view text, std::string* error = nullptr);

// One game object; `status` is already the initial status of its availability.
std::optional<GameRecord> parseGameObject(const Json& object, std::string* error = nullptr);

// One notification object. A "createdAt" that is missing, not text or not an ISO
// 8601 date-time becomes now; a missing "id" or "title" fails.
std::optional<Notification> parseNotificationObject(const Json& object, std::chrono::system_clock::time_point now,
                                                    std::string* error = nullptr);

} // namespace cvn
