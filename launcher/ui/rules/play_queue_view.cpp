#include "ui/rules/play_queue_view.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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

PlayQueueView playQueueView(const QueueState& state)
{
    const auto narrow = [](std::optional<std::int64_t> value) -> std::optional<int> {
        if (!value)
            return std::nullopt;
        return static_cast<int>(std::clamp<std::int64_t>(*value, 0, std::numeric_limits<int>::max()));
    };
    return {narrow(state.position), narrow(state.minutesLeft), narrow(state.firstPosition), state.admitted};
}

double queueProgress(const PlayQueueView& queue)
{
    QueueState state;
    state.position = queue.position;
    state.minutesLeft = queue.minutesLeft;
    state.firstPosition = queue.startingPosition;
    state.admitted = queue.admitted;
    return queueProgress(state);
}

} // namespace cvn
