#pragma once
// The game page's queue panel: the player's place in a full server's queue, read
// straight from the launcher's queue state for the game.

#include "launch/play_queue.h"

#include <string>

namespace cvn {

// "In queue · about N min left", "In queue · Waiting for a free slot" or
// "Your turn · starting the game…".
std::string queueStatusText(const QueueState& queue);

// "#3" when the position is known, else empty.
std::string queuePositionText(const QueueState& queue);

} // namespace cvn
