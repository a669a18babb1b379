// The download queue's rules (places, reordering, which waiting game must go) and its
// file: a round trip, and every damaged form ignored, logged and replaced.
#include "install/download_queue.h"
#include "install/download_queue_store.h"

#include "debug_capture.h"
#include "support/temp_dir.h"

#include "core/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace cvn {
namespace {

// Fills the queue directly instead of through enqueueDownload(), so the ids stand exactly in the
// order given and a repeated id would not be merged.
DownloadQueue queueOf(std::initializer_list<const char*> ids)
{
    DownloadQueue queue;
    for (const char* id : ids)
        queue.push_back(QueuedDownload{id, std::nullopt, true});
    return queue;
}

// Reduces a queue to its ids in order, for tests where only the places matter and not the folder
// or the trustRecord flag.
std::vector<std::string> idsOf(const DownloadQueue& queue)
{
    std::vector<std::string> ids;
    for (const QueuedDownload& entry : queue)
        ids.push_back(entry.gameId);
    return ids;
}

TEST(DownloadQueueRules, PlacesAndChanges)
{
    struct Case {
        const char* name;
        std::function<bool(DownloadQueue&)> change;
        // Tells whether the game was waiting, not whether the order differs: moving "a" to the
        // front when it is already first still answers true, while the unknown "x" answers false
        // and leaves the queue alone.
        bool changed;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"to the front from the back", [](DownloadQueue& q) { return moveQueuedDownloadToFront(q, "c"); }, true,
         {"c", "a", "b"}},
        {"to the front from the middle", [](DownloadQueue& q) { return moveQueuedDownloadToFront(q, "b"); }, true,
         {"b", "a", "c"}},
        {"to the front when first", [](DownloadQueue& q) { return moveQueuedDownloadToFront(q, "a"); }, true,
         {"a", "b", "c"}},
        {"to the front when not waiting", [](DownloadQueue& q) { return moveQueuedDownloadToFront(q, "x"); }, false,
         {"a", "b", "c"}},
        {"out of the middle", [](DownloadQueue& q) { return removeQueuedDownload(q, "b"); }, true, {"a", "c"}},
        {"out when not waiting", [](DownloadQueue& q) { return removeQueuedDownload(q, "x"); }, false,
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new queue for each case, since the change works in place and would otherwise carry
        // over into the next one.
        DownloadQueue queue = queueOf({"a", "b", "c"});
        EXPECT_EQ(c.change(queue), c.changed);
        EXPECT_EQ(idsOf(queue), c.after);
    }
}

TEST(DownloadQueueRules, AGameQueuedAgainKeepsItsPlaceWithTheNewerOptions)
{
    DownloadQueue queue;
    // The result is the game's place counted from 1. Queueing "a" a second time answers 1 again:
    // its entry takes the new folder and flag where it stands, so "b" is not moved up and no
    // second entry appears.
    EXPECT_EQ(enqueueDownload(queue, {"a", std::nullopt, true}), 1);
    EXPECT_EQ(enqueueDownload(queue, {"b", std::nullopt, true}), 2);
    EXPECT_EQ(enqueueDownload(queue, {"a", "/elsewhere", false}), 1);
    EXPECT_EQ(queue, (DownloadQueue{{"a", "/elsewhere", false}, {"b", std::nullopt, true}}));
    EXPECT_EQ(queuedPlace(queue, "b"), 2);
    // A game that is not waiting has no place at all, rather than place 0.
    EXPECT_EQ(queuedPlace(queue, "x"), std::nullopt);
}

TEST(DownloadQueueRules, AWaitingGameGoesWhenItLeftTheCatalogueOrIsBanned)
{
    GameRecord live;
    live.status = GameStatus::installed;
    GameRecord banned;
    banned.status = GameStatus::banned;
    // The pointer is the game's catalogue record, null when there is none, and the flag says
    // whether a catalogue is loaded. An empty result means the game may stay in the queue.
    EXPECT_EQ(queuedDownloadDrop(&live, true), std::nullopt);
    EXPECT_EQ(queuedDownloadDrop(&banned, true), QueueDrop::banned);
    EXPECT_EQ(queuedDownloadDrop(nullptr, true), QueueDrop::leftCatalogue);
    // A missing record proves nothing before the catalogue is loaded. Without the flag, a game
    // that waits from an earlier run would be dropped just because it was looked up too soon.
    EXPECT_EQ(queuedDownloadDrop(nullptr, false), std::nullopt) << "no catalogue loaded yet";
}

TEST(DownloadQueueRules, AWaitingCommandRunsItsGameWhenItIsNextOrNobodyTakesTheOthers)
{
    using namespace std::chrono_literals;
    // The first game starts as soon as the job is free. A later one must also see the job stay
    // free for ten seconds: at 9999ms it still waits, at 10s it starts. The time counts only while
    // the job is free, so the held case waits even after 1h.
    struct Case {
        const char* name;
        std::optional<int> place;
        bool jobFree;
        // How long the job has been free without a break, as the caller measured it; queueTurn()
        // is handed the value and the cases need no real waiting.
        std::chrono::milliseconds freeFor;
        QueueTurn turn;
    };
    const std::vector<Case> cases = {
        {"next, the job still held", 1, false, 0ms, QueueTurn::wait},
        {"next, the job free", 1, true, 0ms, QueueTurn::start},
        {"second, the job just free", 2, true, 9999ms, QueueTurn::wait},
        {"second, the job free and nobody took the first", 2, true, 10s, QueueTurn::start},
        {"second, held", 2, false, 1h, QueueTurn::wait},
        {"no longer queued", std::nullopt, true, 0ms, QueueTurn::leftQueue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queueTurn(c.place, c.jobFree, c.freeFor), c.turn);
    }
}

TEST(DownloadQueueFile, SurvivesARoundTripThroughTheDisk)
{
    test::TempDir dir;
    const DownloadQueue queue{{"a", "/games/A", false}, {"b", std::nullopt, true}};
    DownloadQueueStore store = DownloadQueueStore::load(dir.path());
    EXPECT_TRUE(store.queue().empty()) << "no file: an empty queue";
    ASSERT_TRUE(store.save(queue));
    // The text is compared byte for byte, which fixes the order of the members too. A game without
    // a chosen folder has no "dir" member instead of a null one, while "trustRecord" is written
    // for both values.
    EXPECT_EQ(readWholeFile(dir.path() / "download_queue.json"),
              R"({"games":[{"id":"a","dir":"/games/A","trustRecord":false},{"id":"b","trustRecord":true}]})");
    // A second store reads the file afresh, so the comparison covers what reached the disk and not
    // the first store's memory.
    EXPECT_EQ(DownloadQueueStore::load(dir.path()).queue(), queue);
    // No temporary file may stay beside the real one after a save that succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "download_queue.json.tmp"));
}

TEST(DownloadQueueFile, ADamagedFileIsIgnoredLoggedAndReplaced)
{
    struct Case {
        const char* text;
        // The start of the logged line. Where the text is not valid JSON it stops at the bracket,
        // because the details that follow are not fixed here.
        const char* reason;
    };
    // One bad entry discards the whole queue. "dir" and "trustRecord" may be absent, as the last
    // case shows: entries with only an id get as far as the check for duplicates. A null
    // "trustRecord" is not the same as an absent one and is refused.
    const std::vector<Case> cases = {
        {"", "download queue: damaged, replaced ("},
        {"{\"games\":[{\"id\":\"a\"}", "download queue: damaged, replaced ("},
        {"\xff\xfe", "download queue: damaged, replaced ("},
        {"[]", "download queue: damaged, replaced (no list of games)"},
        {"{\"games\":{}}", "download queue: damaged, replaced (no list of games)"},
        {"{\"games\":[\"a\"]}", "download queue: damaged, replaced (a queued game is not an object)"},
        {"{\"games\":[{\"id\":\"\"}]}", "download queue: damaged, replaced (a queued game has no id)"},
        {"{\"games\":[{\"id\":7}]}", "download queue: damaged, replaced (a queued game has no id)"},
        {"{\"games\":[{\"id\":\"a\",\"dir\":3}]}",
         "download queue: damaged, replaced (a queued game has a member of the wrong type)"},
        {"{\"games\":[{\"id\":\"a\",\"trustRecord\":null}]}",
         "download queue: damaged, replaced (a queued game has a member of the wrong type)"},
        {"{\"games\":[{\"id\":\"a\"},{\"id\":\"a\"}]}", "download queue: damaged, replaced (a game is queued twice)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::TempDir dir;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // the disk before the store loads them.
        std::ofstream(dir.path() / "download_queue.json", std::ios::binary) << c.text;
        test::DebugCapture debug;
        const DownloadQueueStore store = DownloadQueueStore::load(dir.path());
        EXPECT_TRUE(store.queue().empty());
        ASSERT_EQ(debug.lines().size(), 1u);
        EXPECT_EQ(debug.lines()[0].rfind(c.reason, 0), 0u) << debug.lines()[0];
        // Loading itself writes the empty queue back, without waiting for a save, so the next
        // start finds a readable file and does not log the damage again.
        EXPECT_EQ(readWholeFile(dir.path() / "download_queue.json"), R"({"games":[]})");
    }
}

// The window and a `cvn` command (here: two threads, each with its own store and so its
// own lock handle) queueing games at the same instant: every change reads the file and
// writes it back under the lock, so none of them is lost.
TEST(DownloadQueueFile, ChangesMadeAtTheSameInstantByTwoStoresAreAllKept)
{
    test::TempDir dir;
    constexpr int kEach = 40;
    auto queueGames = [&](const std::string& prefix) {
        DownloadQueueStore store = DownloadQueueStore::load(dir.path());
        for (int i = 0; i < kEach; ++i)
            store.change([&](DownloadQueue& queue) {
                enqueueDownload(queue, QueuedDownload{prefix + std::to_string(i), std::nullopt, true});
                // True tells the store that the queue was changed and has to be written; the
                // callbacks that remove a game pass on false when there was nothing to remove.
                return true;
            });
    };
    std::thread window(queueGames, "window-");
    std::thread command(queueGames, "cvn-");
    // Both threads must have ended before the file is read, or the count below could miss games
    // still being added.
    window.join();
    command.join();

    const std::vector<std::string> ids = idsOf(DownloadQueueStore::load(dir.path()).queue());
    // The prefixes keep the two sets of ids apart, so enqueueDownload() merges none of them and 40
    // + 40 = 80 entries must remain. A smaller number means that one store wrote over the other's
    // change.
    EXPECT_EQ(ids.size(), 2u * kEach);
    // How the two threads interleave differs from run to run, so only membership is checked, not
    // the order.
    const std::set<std::string> distinct(ids.begin(), ids.end());
    for (const char* prefix : {"window-", "cvn-"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(distinct.count(prefix + std::to_string(i))) << prefix << i << " was lost";
}

TEST(DownloadQueueFile, AChangeThatChangesNothingWritesNothing)
{
    test::TempDir dir;
    DownloadQueueStore store = DownloadQueueStore::load(dir.path());
    ASSERT_TRUE(store.save(queueOf({"a", "b"})));
    // Another process took "b" out meanwhile; removing "c" changes nothing, but the
    // store takes up what the file holds now.
    ASSERT_TRUE(DownloadQueueStore::load(dir.path()).change([](DownloadQueue& queue) {
        return removeQueuedDownload(queue, "b");
    }));
    // The callback works on the queue as the file holds it, which is {"a"}, and not on the {"a",
    // "b"} this store saved. Its false comes back as the result of change().
    EXPECT_FALSE(store.change([](DownloadQueue& queue) { return removeQueuedDownload(queue, "c"); }));
    EXPECT_EQ(idsOf(store.queue()), (std::vector<std::string>{"a"}));
}

TEST(DownloadQueueFile, WithoutADataFolderTheQueueLivesInMemory)
{
    DownloadQueueStore store = DownloadQueueStore::load(std::nullopt);
    EXPECT_TRUE(store.save(queueOf({"a"})));
    // With no file to read, a reload must keep the queue in memory instead of emptying it.
    store.reload();
    EXPECT_EQ(idsOf(store.queue()), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace cvn
