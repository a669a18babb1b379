/*
 * Holds the rules for a vector of waiting downloads, where index 0 starts next, and turns it into
 * JSON and back. The editing functions change the caller's vector in place and find their entry
 * through one shared lookup by game id. One entry per game holds because enqueueing overwrites a
 * match and reading refuses a repeated id. The remaining functions decide from their arguments
 * alone, so a caller can pass the place from queuedPlace on to queueTurn.
 */
#include "install/download_queue.h"

#include <algorithm>
#include <set>

namespace cvn {
namespace {

DownloadQueue::iterator findQueued(DownloadQueue& queue, const std::string& gameId)
{
    return std::find_if(queue.begin(), queue.end(), [&](const QueuedDownload& e) { return e.gameId == gameId; });
}

std::optional<QueuedDownload> entryFromJson(const Json& value, std::string* error)
{
    // Stores the reason when the caller asked for one and answers none, so each check below can
    // end in a single return.
    const auto fail = [error](const char* why) -> std::optional<QueuedDownload> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!value.is_object())
        return fail("a queued game is not an object");
    const auto id = textField(value, "id");
    if (!id.present() || id.value.empty())
        return fail("a queued game has no id");
    const auto dir = textField(value, "dir");
    const auto trust = boolField(value, "trustRecord");
    // An explicit null is refused like a wrong type. Only a missing member gets a default: no
    // folder, or trustRecord true.
    if (dir.wrongType() || dir.state == FieldState::Null || trust.wrongType() || trust.state == FieldState::Null)
        return fail("a queued game has a member of the wrong type");
    return QueuedDownload{id.value, dir.optional(), trust.valueOr(true)};
}

} // namespace

int enqueueDownload(DownloadQueue& queue, QueuedDownload entry)
{
    const auto found = findQueued(queue, entry.gameId);
    if (found != queue.end()) {
        *found = std::move(entry);
        // The offset counts from 0 and places from 1, so a match at index 2 answers 3.
        return static_cast<int>(found - queue.begin()) + 1;
    }
    queue.push_back(std::move(entry));
    return static_cast<int>(queue.size());
}

bool removeQueuedDownload(DownloadQueue& queue, const std::string& gameId)
{
    const auto found = findQueued(queue, gameId);
    if (found == queue.end())
        return false;
    queue.erase(found);
    return true;
}

bool moveQueuedDownloadToFront(DownloadQueue& queue, const std::string& gameId)
{
    const auto found = findQueued(queue, gameId);
    if (found == queue.end())
        return false;
    // Rotating just the part up to the found entry keeps the others in order: moving C in A, B, C,
    // D gives C, A, B, D. An entry already in front stays there and the answer is still true.
    std::rotate(queue.begin(), found, found + 1);
    return true;
}

std::optional<int> queuedPlace(const DownloadQueue& queue, const std::string& gameId)
{
    for (std::size_t i = 0; i < queue.size(); ++i)
        if (queue[i].gameId == gameId)
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::optional<QueueDrop> queuedDownloadDrop(const GameRecord* game, bool catalogueLoaded)
{
    if (!game)
        return catalogueLoaded ? std::optional(QueueDrop::leftCatalogue) : std::nullopt;
    if (game->status == GameStatus::banned)
        return QueueDrop::banned;
    return std::nullopt;
}

QueueTurn queueTurn(std::optional<int> place, bool jobFree, std::chrono::milliseconds freeFor)
{
    if (!place)
        return QueueTurn::leftQueue;
    if (!jobFree)
        return QueueTurn::wait;
    // With the job free, place 1 starts at once, while place 2 still waits at 9999 ms and starts
    // at 10000 ms.
    return *place == 1 || freeFor >= kUnclaimedQueueWait ? QueueTurn::start : QueueTurn::wait;
}

std::optional<DownloadQueue> downloadQueueFromJson(const Json& document, std::string* error)
{
    const auto games = arrayField(document, "games");
    if (!document.is_object() || !games.present()) {
        if (error)
            *error = "no list of games";
        return std::nullopt;
    }
    DownloadQueue queue;
    std::set<std::string> seen;
    for (const Json& value : *games.value) {
        std::optional<QueuedDownload> entry = entryFromJson(value, error);
        if (!entry)
            return std::nullopt;
        // A repeated id rejects the whole document, since nothing tells which entry's options
        // should count.
        if (!seen.insert(entry->gameId).second) {
            if (error)
                *error = "a game is queued twice";
            return std::nullopt;
        }
        queue.push_back(std::move(*entry));
    }
    return queue;
}

std::string downloadQueueText(const DownloadQueue& queue)
{
    Json games = Json::array();
    for (const QueuedDownload& entry : queue) {
        Json item = Json::object();
        item["id"] = entry.gameId;
        // Left out when unset, because entryFromJson would refuse a null here at the next read.
        if (entry.folder)
            item["dir"] = *entry.folder;
        item["trustRecord"] = entry.trustRecord;
        games.push_back(std::move(item));
    }
    Json document = Json::object();
    document["games"] = std::move(games);
    return dumpCompact(document);
}

} // namespace cvn
