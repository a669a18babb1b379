#include "ui/rules/play_queue_view.h"

#include <algorithm>
#include <cstdint>

namespace cvn {
namespace {

// The service's numbers are shown as they come, except that a negative one reads as 0.
std::string shownNumber(std::int64_t value)
{
    return std::to_string(std::max<std::int64_t>(value, 0));
}

} // namespace

std::string queueStatusText(const QueueState& queue)
{
    if (queue.admitted)
        return "Your turn · starting the game…";
    if (queue.minutesLeft)
        return "In queue · about " + shownNumber(*queue.minutesLeft) + " min left";
    return "In queue · Waiting for a free slot";
}

std::string queuePositionText(const QueueState& queue)
{
    return queue.position ? "#" + shownNumber(*queue.position) : std::string();
}

} // namespace cvn
