#pragma once
// The games waiting for the install job, in the order they start. One job runs at a
// time; Install, Update or Repair pressed for another game meanwhile gives that game a
// place at the end of this list instead of nothing, and the player may take it out or
// move it to the front. The list is kept in download_queue.json beside the remembered
// download (see download_queue_store.h); this header holds the list's rules and the
// file's text, so they can be tested and fuzzed without a disk.

#include "catalogue/game_record.h"
#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cvn {

// One waiting game with the options its job starts with.
struct QueuedDownload {
    std::string gameId;                // never empty
    std::optional<std::string> folder; // the folder chosen for this download
    bool trustRecord = true;           // false: a repair, every file is hashed again

    bool operator==(const QueuedDownload&) const = default;
};

using DownloadQueue = std::vector<QueuedDownload>;

// Puts entry at the end and answers its place (1 is the next to start). A game that is
// already waiting keeps its place and takes the newer options (the player pressed
// Repair after Install, or chose another folder).
int enqueueDownload(DownloadQueue& queue, QueuedDownload entry);

// Takes the game out; false when it was not waiting.
bool removeQueuedDownload(DownloadQueue& queue, const std::string& gameId);

// Makes the game the next to start; false when it was not waiting.
bool moveQueuedDownloadToFront(DownloadQueue& queue, const std::string& gameId);

// The game's place (1 is next), none when it is not waiting.
std::optional<int> queuedPlace(const DownloadQueue& queue, const std::string& gameId);

// Why a waiting game leaves the queue without starting. The catalogue and the bans are
// checked whenever they change (queuedDownloadDrop); an uninstall drops the game itself.
enum class QueueDrop { leftCatalogue, banned, uninstalled };

// Whether a waiting game can no longer start: it left the catalogue (game is null; said
// only once a catalogue has been loaded, since the empty list at start-up says
// nothing), or the account is banned from it.
std::optional<QueueDrop> queuedDownloadDrop(const GameRecord* game, bool catalogueLoaded);

// A command that waits for its queued game (`cvn install --wait`) runs it itself when
// its turn comes: once no process holds the machine's job and the game is the next to
// start, or, when others wait before it, once the job has stayed free for
// kUnclaimedQueueWait (no launcher window is there to start them, so they would keep it
// waiting for ever). A game that left the queue was removed or started elsewhere.
enum class QueueTurn { wait, start, leftQueue };
inline constexpr std::chrono::milliseconds kUnclaimedQueueWait{10000};
QueueTurn queueTurn(std::optional<int> place, bool jobFree, std::chrono::milliseconds freeFor);

// Reads a decoded download_queue.json strictly: an object whose "games" is an array of
// objects, each with a non-empty text "id", an optional text "dir" and an optional
// boolean "trustRecord" (true when left out). Anything else, or a game named twice,
// is a damaged file: none, with the reason in error.
std::optional<DownloadQueue> downloadQueueFromJson(const Json& document, std::string* error = nullptr);

// The file's text; "dir" only when set.
std::string downloadQueueText(const DownloadQueue& queue);

} // namespace cvn
