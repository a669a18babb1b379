/*
 * Derives the texts and the move offer for a waiting game from its place alone.
 */
#include "ui/rules/queued_download_view.h"

namespace cvn {

QueuedDownloadView queuedDownloadView(int place)
{
    QueuedDownloadView view;
    view.place = "#" + std::to_string(place);
    // Place 3 gives "2 queued games.", place 2 "1 queued game."; place 1 or lower counts as next.
    const int ahead = place - 1;
    if (ahead <= 0)
        view.note = "Starts when the current download finishes.";
    else
        view.note = "Starts after the current download and " + std::to_string(ahead) + " queued " +
                    (ahead == 1 ? "game." : "games.");
    view.canMoveToFront = ahead > 0;
    return view;
}

std::string queuedBadgeLabel(int place)
{
    return "Queued #" + std::to_string(place);
}

} // namespace cvn
