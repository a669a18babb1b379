// Download runs against a server that misbehaves on purpose: each fault ends as a
// retry, a fallback or a failure of the right kind, and never leaves a corrupt file
// in the game folder. Pause and cancel against answers held back by the server, and
// a run on the transfer thread seen from this thread.
#include "core/files.h"
#include "core/paths.h"
#include "download_fixture.h"
#include "install/chunk_journal.h"
#include "install/download_session.h"
#include "install/partial_files.h"
#include "net/crypto.h"
#include "support/faulty_file_server.h"

#include <QCoreApplication>

#include <algorithm>

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t KiB = 1024;

// The manifest, the contents map and the server describe the same files: addFile() fills all
// three, download() works from the manifest and the server, and the tests compare the disk with
// the map. The game folder lasts for the whole test, so a second download() finds what the first
// one left.
class FaultyDownloadTest : public ::testing::Test {
protected:
    static std::string serverPath(const std::string& path) { return "/files/" + path; }

    // Publishes testContent(size, seed) as path; a block list when blockSize is given.
    void addFile(const std::string& path, std::size_t size, std::uint32_t seed,
                 std::optional<std::int64_t> blockSize = {})
    {
        std::string content = testContent(size, seed);
        ManifestFile file;
        file.path = path;
        file.size = static_cast<std::int64_t>(size);
        file.sha256 = sha256Hex(content);
        if (blockSize)
            file.blocks = blockListFor(content, *blockSize);
        manifest.files.push_back(file);
        contents[path] = content;
        // The move comes last because the hash, the block list and the map entry are all made from
        // this string.
        server.addFile(serverPath(path), std::move(content));
    }

    DownloadInputs inputs() const
    {
        DownloadInputs in;
        in.manifest = manifest;
        in.gameFolder = pathToUtf8(game.path());
        // The function holds a pointer to the fixture, so the inputs must not outlive it.
        in.fileUrl = [this](const ManifestFile& file) { return server.url(serverPath(file.path)); };
        return in;
    }

    RecordedRun download(const DuringRun& during = {}) { return runDownload(inputs(), server.caFile(), tunables, during); }

    std::string onDisk(const std::string& path) const
    {
        // An unreadable file gives a fixed marker text, so absence can be compared like content.
        return readWholeFile(game.path() / path).value_or("<missing>");
    }

    FaultyFileServer server;
    TempDir game;
    Manifest manifest;
    std::map<std::string, std::string> contents;
    DownloadTunables tunables = smallTunables();
};

struct FaultCase {
    const char* name;
    bool blocks; // the file has a block list (else it is one stream)
    Fault fault;
    DownloadOutcome outcome;
    // Empty for runs that must complete; compared only when the run is expected to fail.
    std::optional<DownloadFailure> failure;
};

TEST_F(FaultyDownloadTest, EveryFaultEndsAsRetriedFallenBackOrFailedAndNeverLeavesACorruptFile)
{
    // forRequests(1) bends one request, so a retry gets a good answer and the run completes.
    // Without it the retries meet the same fault and the run fails: refused statuses as server, a
    // wrong range as network, wrong content as integrity. The ignored range is the exception, as
    // its answer still holds the whole file. The corrupt byte at 70 KiB lies in the second block,
    // which spans 64 to 128 KiB.
    const FaultCase cases[] = {
        {"closed mid-body once, one stream", false, Fault::closeMidBody(50 * KiB).forRequests(1),
         DownloadOutcome::completed, {}},
        {"closed mid-body once, blocks", true, Fault::closeMidBody(10 * KiB).forRequests(1),
         DownloadOutcome::completed, {}},
        {"range ignored, blocks", true, Fault::ignoreRange(), DownloadOutcome::completed, {}},
        {"404 always", false, Fault::withStatus(404), DownloadOutcome::failed, DownloadFailure::server},
        {"500 once", true, Fault::withStatus(500).forRequests(1), DownloadOutcome::completed, {}},
        {"500 always", true, Fault::withStatus(500), DownloadOutcome::failed, DownloadFailure::server},
        {"416 always", true, Fault::withStatus(416), DownloadOutcome::failed, DownloadFailure::server},
        {"more than announced once", false, Fault::moreThanAnnounced(100).forRequests(1),
         DownloadOutcome::completed, {}},
        {"longer than asked once, blocks", true, Fault::longerThanAsked(100).forRequests(1),
         DownloadOutcome::completed, {}},
        {"shorter than asked once, blocks", true, Fault::shorterThanAsked(100).forRequests(1),
         DownloadOutcome::completed, {}},
        {"another range than asked always, blocks", true, Fault::shiftedRange(100), DownloadOutcome::failed,
         DownloadFailure::network},
        {"a corrupt byte once, one stream", false, Fault::corruptByte(1000).forRequests(1),
         DownloadOutcome::completed, {}},
        {"a corrupt byte always, one stream", false, Fault::corruptByte(1000), DownloadOutcome::failed,
         DownloadFailure::integrity},
        {"a corrupt byte always, blocks", true, Fault::corruptByte(70 * KiB), DownloadOutcome::failed,
         DownloadFailure::integrity},
    };
    int index = 0;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the manifest is emptied. The game folder keeps the files and partials of earlier
        // rounds, so each round needs a path of its own.
        manifest.files.clear();
        // The index is raised here, before it serves as the seed: the first round is f0.pak with
        // seed 1.
        const std::string path = "f" + std::to_string(index++) + ".pak";
        // 204811 bytes make three full blocks of 64 KiB and a short last one of 8203 bytes, so the
        // case of an uneven end is covered too.
        addFile(path, 200 * KiB + 11, static_cast<std::uint32_t>(index),
                c.blocks ? std::optional<std::int64_t>(64 * KiB) : std::nullopt);
        server.setFault(serverPath(path), c.fault);

        const RecordedRun run = download();

        EXPECT_EQ(run.outcome, c.outcome) << run.message;
        if (c.outcome == DownloadOutcome::completed) {
            EXPECT_TRUE(onDisk(path) == contents[path]) << "the file in place is the published one";
        } else {
            EXPECT_EQ(run.failureKind, c.failure) << run.message;
            // Checks the final path only; a failed run may still have a partial elsewhere in the
            // folder.
            EXPECT_EQ(onDisk(path), "<missing>") << "nothing unchecked is put in place";
            EXPECT_FALSE(run.message.empty());
        }
    }
}

// Bytes of another range than the one asked for are never written at the asked
// offset: the request is refused at its head and asked again, so the file needs no
// integrity failure and no second download of its good blocks.
TEST_F(FaultyDownloadTest, ARangeAnswerForOtherBytesIsRefusedBeforeItsBodyIsWritten)
{
    for (const bool blocks : {true, false}) {
        SCOPED_TRACE(blocks ? "blocks" : "one stream continued from a partial");
        manifest.files.clear();
        const std::string path = blocks ? "shifted.pak" : "shifted.bin";
        addFile(path, 200 * KiB + 11, 77, blocks ? std::optional<std::int64_t>(64 * KiB) : std::nullopt);
        if (!blocks) { // a partial to continue, so the stream asks for a range
            const std::filesystem::path partial = partialPathOf(pathToUtf8(game.path()), path);
            std::filesystem::create_directories(partial.parent_path());
            // The partial holds the true first 1000 bytes, so the continued file can match its
            // hash without being fetched from the start.
            ASSERT_TRUE(writeFileInPlace(partial, contents[path].substr(0, 1000)));
        }
        server.setFault(serverPath(path), Fault::shiftedRange(100).forRequests(1));

        const RecordedRun run = download();

        EXPECT_EQ(run.outcome, DownloadOutcome::completed) << run.message;
        EXPECT_TRUE(onDisk(path) == contents[path]);
        // One warning for the one refused request; a second would mean that the bad answer had
        // caused another failure later on.
        ASSERT_EQ(run.warnings.size(), 1u);
        EXPECT_NE(run.warnings[0].find("the server answered with other bytes than the requested range"),
                  std::string::npos)
            << run.warnings[0];
    }
}

// The blocks file is metered: 256 KiB go out, then its answers hang until the stop,
// which must end them at once; the next run asks only for what is missing.
TEST_F(FaultyDownloadTest, PauseAndCancelKeepThePartialsAndTheNextRunContinues)
{
    // With one worker the granted bytes go to one request at a time. Several open requests could
    // share the 256 KiB among them and leave fewer than four blocks whole.
    tunables.blockWorkers = 1;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "pause");
        manifest.files.clear();
        // Removes the files and partials of the round before, so the second round starts from
        // nothing.
        std::filesystem::remove_all(game.path());
        std::filesystem::create_directories(game.path());
        const std::string blocksFile = cancel ? "cancelled.pak" : "paused.pak";
        addFile(blocksFile, 2048 * KiB, cancel ? 7 : 8, 64 * KiB);
        const std::string wholeFile = cancel ? "whole-c.pak" : "whole-p.pak";
        addFile(wholeFile, 200 * KiB, 9);
        server.setFault(serverPath(blocksFile), Fault::metered());
        // 256 KiB are four blocks of 64 KiB, sent as two requests of 128 KiB, the span size in the
        // tunables. The third request then hangs without a byte.
        server.grant(serverPath(blocksFile), 256 * KiB);
        // Reads files[0], so the blocks file has to be added to the manifest before the whole
        // file.
        const JournalKey key{2048 * KiB, 64 * KiB, manifest.files[0].sha256};
        const auto partial = game.path() / ".partial" / blocksFile;

        // Runs at progress reports and finished files. It asks for the stop only once the whole
        // file is done and the journal on disk lists four blocks, so the state checked afterwards
        // does not depend on timing.
        const RecordedRun stopped = download([&](BlockDownloader& downloader, const RecordedRun& so) {
            const auto journal = loadChunkJournal(partial, key);
            if (std::find(so.done.begin(), so.done.end(), wholeFile) != so.done.end() && journal
                && journal->done.size() >= 4)
                cancel ? downloader.requestCancel() : downloader.requestPause();
        });
        EXPECT_EQ(stopped.outcome, cancel ? DownloadOutcome::cancelled : DownloadOutcome::paused);
        EXPECT_EQ(stopped.errorCount, 0) << stopped.message;
        EXPECT_EQ(onDisk(blocksFile), "<missing>");
        const auto journal = loadChunkJournal(partial, key);
        ASSERT_TRUE(journal) << "the journal survives the stop";
        EXPECT_EQ(journal->done.size(), 4u) << "exactly the blocks the server sent whole";

        server.setFault(serverPath(blocksFile), Fault{});
        // The server's request list grows over both runs; this index marks where the resumed run
        // begins.
        const std::size_t requestsBefore = server.requestCount(serverPath(blocksFile));
        const RecordedRun resumed = download();
        EXPECT_EQ(resumed.outcome, DownloadOutcome::completed) << resumed.message;
        EXPECT_TRUE(onDisk(blocksFile) == contents[blocksFile]);
        // The count covers both runs, so a second fetch in the resumed run would make it 2.
        EXPECT_EQ(server.requestCount(serverPath(wholeFile)), 1u) << "the finished file is not fetched again";
        // At most 2048 - 256 = 1792 KiB may be received, as the four journaled blocks are already
        // on disk.
        EXPECT_LE(resumed.bytesThisRun, 2048 * KiB - 256 * KiB) << "done blocks are not fetched again";
        const auto ranges = server.rangesAsked(serverPath(blocksFile));
        // Bytes 0 to 131071 are blocks 0 and 1, the first request of the stopped run; seeing it
        // again would mean that the journal was ignored.
        for (std::size_t i = requestsBefore; i < ranges.size(); ++i)
            EXPECT_NE(ranges[i], std::optional<std::string>("bytes=0-131071"));
    }
}

// A session runs on the transfer thread: its events arrive here in order, pause()
// from here ends answers the server holds back, and the next session finishes.
TEST_F(FaultyDownloadTest, ASessionReportsOnItsOwnThreadAndPausesAtOnce)
{
    addFile("a.pak", 100 * KiB, 1);
    addFile("b.pak", 100 * KiB, 2);
    addFile("held.pak", 512 * KiB, 3, 64 * KiB);
    // Nothing is granted, so this file cannot finish and only the pause can end its answers.
    server.setFault(serverPath("held.pak"), Fault::metered());
    HttpClientOptions trust;
    trust.caFile = server.caFile().string();
    TransferThread transfers;

    std::vector<std::string> events;
    bool wrongThread = false;
    // Set only while the first session exists; the callbacks serve both sessions and test it
    // before use.
    DownloadSession* live = nullptr;
    DownloadCallbacks callbacks;
    const auto here = QThread::currentThread();
    // The list of events has no lock, which is sound only while the callbacks run on this thread;
    // the flag records whether one did not.
    auto note = [&](std::string event) {
        wrongThread = wrongThread || QThread::currentThread() != here;
        events.push_back(std::move(event));
    };
    callbacks.currentFile = [&](const std::string& path) { note("current " + path); };
    callbacks.verifying = [&](const std::string& path) { note("verifying " + path); };
    callbacks.fileDone = [&](const std::string& path, const std::string&) {
        note("done " + path);
        // Calling rfind with position 0 tests for a prefix. The present event is already in the
        // list, so the pause comes with the second finished file, which must be a.pak or b.pak
        // because held.pak gets no bytes.
        if (std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("done ", 0) == 0; })
            == 2
            && live)
            live->pause();
    };
    {
        DownloadSession session(transfers, inputs(), callbacks, trust, tunables);
        live = &session;
        // The time limit turns a pause that does not reach the held answers into a failed check
        // instead of a hang.
        const TaskOutcome<DownloadResult> ran = runTask(session.run(), 60s);
        ASSERT_TRUE(ran.done) << "the pause ends the held answers";
        ASSERT_TRUE(ran.value);
        EXPECT_EQ(ran.value->outcome, DownloadOutcome::paused);
        EXPECT_EQ(ran.value->errorCount, 0) << ran.value->message;
        EXPECT_EQ(ran.value->doneHashes.size(), 2u);
    }
    EXPECT_FALSE(wrongThread) << "callbacks run on the thread of the session";
    for (const char* file : {"a.pak", "b.pak"}) {
        const auto current = std::find(events.begin(), events.end(), std::string("current ") + file);
        const auto verifying = std::find(events.begin(), events.end(), std::string("verifying ") + file);
        const auto done = std::find(events.begin(), events.end(), std::string("done ") + file);
        // A missing event gives end(), which is not before any position, so this fails for missing
        // events as well as for a wrong order. No order is required between current and verifying.
        EXPECT_TRUE(current < done && verifying < done && done != events.end()) << file;
    }

    server.setFault(serverPath("held.pak"), Fault{});
    events.clear();
    // The first session is destroyed by now, and two more done events would otherwise call pause()
    // through a dangling pointer.
    live = nullptr;
    DownloadSession again(transfers, inputs(), callbacks, trust, tunables);
    const TaskOutcome<DownloadResult> resumed = runTask(again.run(), 60s);
    ASSERT_TRUE(resumed.value);
    EXPECT_EQ(resumed.value->outcome, DownloadOutcome::completed) << resumed.value->message;
    EXPECT_TRUE(onDisk("held.pak") == contents["held.pak"]);
}

} // namespace
} // namespace cvn::test
