#pragma once
// The game page's queue panel: the player's place in a full server's queue.

#include "launch/play_queue.h"

#include <optional>
#include <string>

namespace cvn {

// A queue place as the page shows it.
struct PlayQueueView {
    std::optional<int> position;        // 1 is next
    std::optional<int> minutesLeft;     // the service's estimate
    std::optional<int> startingPosition; // the position when the player joined
    bool admitted = false;              // a slot is free: the game is starting
};

// The page's view of the launcher's queue state for a game.
PlayQueueView playQueueView(const QueueState& state);

// "In queue · about N min left", "In queue · Waiting for a free slot" or
// "Your turn · starting the game…".
std::string queueStatusText(const PlayQueueView& queue);

// "#3" when the position is known, else empty.
std::string queuePositionText(const PlayQueueView& queue);

// The bar, as the queue itself measures it.
double queueProgress(const PlayQueueView& queue);

} // namespace cvn
