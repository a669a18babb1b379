#include "ui/rules/play_queue_view.h"

#include <algorithm>

namespace cvn {

std::string queueStatusText(const PlayQueueView& queue)
{
    if (queue.admitted)
        return "Your turn · starting the game…";
    if (queue.minutesLeft)
        return "In queue · about " + std::to_string(*queue.minutesLeft) + " min left";
    return "In queue · Waiting for a free slot";
}

std::string queuePositionText(const PlayQueueView& queue)
{
    return queue.position ? "#" + std::to_string(*queue.position) : std::string();
}

double queueProgress(const PlayQueueView& queue)
{
    if (queue.admitted)
        return 1.0;
    if (!queue.position || !queue.startingPosition || *queue.startingPosition < 1)
        return 0.0;
    const double done = 1.0 - double(*queue.position - 1) / double(*queue.startingPosition);
    return std::clamp(done, 0.0, 1.0);
}

} // namespace cvn
