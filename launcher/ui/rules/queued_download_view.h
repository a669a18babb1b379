#pragma once
// What the game page and the library show of a game waiting in the download queue:
// "Queued" with its place, the line saying what it waits for, and whether "Move to
// front" is offered (not to the game that is next already).

#include <string>

namespace cvn {

struct QueuedDownloadView {
    std::string status = "Queued";
    std::string place;  // "#2"
    std::string note;   // what the game waits for
    bool canMoveToFront = false;
};

// place: 1 for the next game to start.
QueuedDownloadView queuedDownloadView(int place);

// The library card's badge label: "Queued #2".
std::string queuedBadgeLabel(int place);

} // namespace cvn
