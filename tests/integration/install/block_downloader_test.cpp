// Download runs against a TLS server on loopback: whole-file and block transfers,
// files that need no transfer, resume from partial files and journals, a server
// that ignores ranges, answers errors or corrupts a byte, and a disk without room.
#include "core/files.h"
#include "download_fixture.h"
#include "install/chunk_journal.h"
#include "install/partial_files.h"
#include "support/small_disk.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace cvn::test {
namespace {

// Every test follows one path. addFile puts a file in the manifest and returns the server route
// that will serve it, the test prepares faults, tunables and whatever lies on disk, and download()
// runs and returns a RecordedRun. The checks then compare outcome, warnings and progress with the
// Range texts the route saw and the bytes on disk. Preparation has to come before download(), and
// routes keep their request log between runs, so a test that runs twice either takes a count in
// between or clears the manifest and adds a file under a new path.
constexpr std::int64_t KiB = 1024;

class BlockDownloaderTest : public DownloadFixture {};

TEST_F(BlockDownloaderTest, AFreshRunBringsEveryKindOfFileIntoPlaceAndClearsThePartialFolder)
{
    addFile("bin/game", patternBytes(100 * KiB, 1));              // whole: small, no block list
    addFile("empty.txt", "");                                       // size 0: no request
    // The odd length makes the last block short: four blocks of 65,536 bytes leave 45,063 for the
    // fifth.
    addFile("data/blocks.pak", patternBytes(300 * KiB + 7, 2), 64 * KiB); // block list
    // With no block list the file is still fetched in spans of 131,072 bytes, so 614,400 bytes
    // need five ranges and the last one carries 90,112.
    addFile("data/large.pak", patternBytes(600 * KiB, 3));          // no list, over the whole-file limit
    // Separator and letter case both differ from the manifest path bin/game, so the execute bit
    // checked below also shows that the two are matched regardless of either.
    manifest.executable = "bin\\GAME";

    const RecordedRun run = download();

    EXPECT_EQ(run.outcome, DownloadOutcome::completed) << run.message;
    EXPECT_EQ(run.errorCount, 0) << run.message;
    for (const ManifestFile& file : manifest.files)
        EXPECT_EQ(onDisk(file.path), routes.at(file.path)->content()) << file.path;
    EXPECT_EQ(run.done.size(), 4u);
    EXPECT_TRUE(routes.at("empty.txt")->ranges().empty());
    EXPECT_FALSE(std::filesystem::exists(game / ".partial"));
    const std::int64_t total = 100 * KiB + 300 * KiB + 7 + 600 * KiB;
    // The first two values are bytes present and bytes in total. They must meet exactly at the
    // end: 102,400 + 307,207 + 614,400 = 1,024,007, with the empty file adding nothing.
    EXPECT_EQ(run.progress.back(), std::make_tuple(total, total, std::int64_t{0}));
    EXPECT_EQ(run.bytesThisRun, total);
    struct stat info {};
    ASSERT_EQ(::stat(finalPath("bin/game").c_str(), &info), 0);
    // 0100 is the owner's execute bit. The large file is checked for its absence, so setting the
    // bit on every file would fail too.
    EXPECT_NE(info.st_mode & 0100, 0u) << "the executable can be started";
    EXPECT_EQ(::stat(finalPath("data/large.pak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0100, 0u);

    // Block mode asks for runs of blocks no longer than the span.
    for (const std::string& range : routes.at("data/large.pak")->ranges())
        EXPECT_TRUE(range == "bytes=0-131071" || range == "bytes=131072-262143" || range == "bytes=262144-393215"
                    || range == "bytes=393216-524287" || range == "bytes=524288-614399")
            << range;
}

// Partial files are created ahead of their transfers: a run paused after its first
// file leaves empty ones, which the next run fills without counting them as present.
TEST_F(BlockDownloaderTest, EmptyPartialsCreatedAheadAreFilledByTheNextRun)
{
    tunables.fileWorkers = 1; // one file at a time, largest first
    addFile("first.pak", patternBytes(300 * KiB, 4));
    addFile("second.pak", patternBytes(100 * KiB, 5));
    addFile("empty.txt", "");

    // The callback sees the record as it grows and asks for the pause once one file is done. With
    // a single worker, second.pak has then received no bytes, which is what the length checks
    // below rely on.
    const RecordedRun paused = download({}, [](BlockDownloader& downloader, const RecordedRun& so) {
        if (!so.done.empty())
            downloader.requestPause();
    });
    ASSERT_EQ(paused.outcome, DownloadOutcome::paused) << paused.message;
    EXPECT_EQ(paused.done, std::vector<std::string>{"first.pak"});
    EXPECT_EQ(fileLength(partialPath("second.pak")), 0);
    EXPECT_EQ(fileLength(partialPath("empty.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(finalPath("second.pak")));

    // The route goes on counting across runs, so the number is taken here and compared after the
    // second run.
    const std::size_t firstRequests = routes.at("first.pak")->ranges().size();
    const RecordedRun resumed = download();
    EXPECT_EQ(resumed.outcome, DownloadOutcome::completed) << resumed.message;
    // Only second.pak is transferred: first.pak is already in place, and an empty partial file
    // counts as zero bytes present.
    EXPECT_EQ(resumed.bytesThisRun, 100 * KiB);
    for (const ManifestFile& file : manifest.files)
        EXPECT_EQ(onDisk(file.path), routes.at(file.path)->content()) << file.path;
    EXPECT_EQ(routes.at("first.pak")->ranges().size(), firstRequests) << "the finished file is not fetched again";
    EXPECT_FALSE(std::filesystem::exists(game / ".partial"));
}

TEST_F(BlockDownloaderTest, FilesThatAreAlreadyRightAreNotDownloaded)
{
    // Each of the four files is skipped for a different reason. This one is never written to disk
    // and rests on its verified hash alone, kept.cfg is on the keep list, right.pak holds the
    // right bytes, and sized.pak has only the right length.
    addFile("proved.pak", patternBytes(10 * KiB, 4));
    addFile("kept.cfg", "player's own settings");
    addFile("right.pak", patternBytes(20 * KiB, 5));
    addFile("sized.pak", patternBytes(30 * KiB, 6));
    ASSERT_TRUE(writeFileInPlace(finalPath("kept.cfg"), "changed by the player"));
    ASSERT_TRUE(writeFileInPlace(finalPath("right.pak"), routes.at("right.pak")->content()));
    ASSERT_TRUE(writeFileInPlace(finalPath("sized.pak"), std::string(30 * KiB, 'z')));

    const RecordedRun run = download([&](DownloadInputs& inputs) {
        // files[0] is proved.pak because it was added first; adding another file before it would
        // give the hash to the wrong path.
        inputs.verifiedHashes["proved.pak"] = manifest.files[0].sha256;
        inputs.keep = {"kept.cfg"};
        // Size alone is enough in this run, which is why sized.pak full of 'z' is accepted. The
        // next test leaves this unset and expects the same kind of file to be replaced.
        inputs.trustSizes = true;
    });

    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    for (const auto& [path, route] : routes)
        EXPECT_TRUE(route->ranges().empty()) << path;
    EXPECT_EQ(onDisk("kept.cfg"), "changed by the player");
    // Skipped files are still reported as done, so the count matches the manifest although no byte
    // was transferred.
    EXPECT_EQ(run.done.size(), 4u);
    EXPECT_EQ(run.bytesThisRun, 0);
}

TEST_F(BlockDownloaderTest, AWrongFileOfTheRightSizeIsReplaced)
{
    addFile("a.pak", patternBytes(20 * KiB, 7));
    ASSERT_TRUE(writeFileInPlace(finalPath("a.pak"), std::string(20 * KiB, 'z')));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    EXPECT_EQ(onDisk("a.pak"), routes.at("a.pak")->content());
}

TEST_F(BlockDownloaderTest, AWholeFilePartialIsContinuedWithARange)
{
    RangeRoute& route = addFile("a.pak", patternBytes(200 * KiB, 8));
    // The partial file holds a true prefix, so the rest can be appended: 204,800 - 70,000 =
    // 134,800 bytes remain for this run.
    ASSERT_TRUE(writeFileInPlace(partialPath("a.pak"), route.content().substr(0, 70000)));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    EXPECT_EQ(route.ranges(), std::vector<std::string>{"bytes=70000-"});
    EXPECT_EQ(onDisk("a.pak"), route.content());
    EXPECT_EQ(run.bytesThisRun, 200 * KiB - 70000);
    EXPECT_EQ(std::get<0>(run.progress.front()), 70000) << "bytes already present count from the start";
}

TEST_F(BlockDownloaderTest, APartialLongerThanTheFileIsStartedOver)
{
    RangeRoute& route = addFile("a.pak", patternBytes(50 * KiB, 9));
    // 60 KiB cannot be a prefix of a 50 KiB file. The 'x' filler differs from the pattern, so any
    // of it left in the result would fail the comparison.
    ASSERT_TRUE(writeFileInPlace(partialPath("a.pak"), std::string(60 * KiB, 'x')));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    EXPECT_EQ(onDisk("a.pak"), route.content());
}

TEST_F(BlockDownloaderTest, AServerIgnoringTheRangeOfAWholeFileRestartsItInTheSameAttempt)
{
    RangeRoute& route = addFile("a.pak", patternBytes(200 * KiB, 10));
    // The answer now starts at byte 0 although byte 70,000 was asked for. Appending it would
    // corrupt the file, so the partial content has to be given up, and errorCount staying 0 shows
    // that this is not treated as a failure.
    route.faults()->ignoreRange = true;
    ASSERT_TRUE(writeFileInPlace(partialPath("a.pak"), route.content().substr(0, 70000)));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    EXPECT_EQ(run.errorCount, 0);
    EXPECT_EQ(onDisk("a.pak"), route.content());
}

TEST_F(BlockDownloaderTest, AServerIgnoringRangesOfBlocksSwitchesTheFileToOneStream)
{
    RangeRoute& route = addFile("big.pak", patternBytes(400 * KiB, 11), 64 * KiB);
    route.faults()->ignoreRange = true;
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    EXPECT_EQ(onDisk("big.pak"), route.content());
    // This must stop the test when it fails, since front() on an empty vector is undefined.
    ASSERT_FALSE(run.warnings.empty());
    EXPECT_EQ(run.warnings.front(), "big.pak: the server ignored Range (HTTP 200) \u2014 downloading it as one stream");
    EXPECT_EQ(route.ranges().back(), "") << "the last request is one stream without a range";
}

TEST_F(BlockDownloaderTest, ACorruptByteFailsTheCheckOnceAndTheNextAttemptSucceeds)
{
    // The same fault is tried on both transfer modes: no block size gives one whole-file stream,
    // 64 KiB gives five blocks.
    for (std::optional<std::int64_t> blocks : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{64 * KiB}}) {
        // Without this the second pass would also carry whole.pak. The path changes as well, so
        // the file placed by the first pass cannot stand in for the second.
        manifest.files.clear();
        const std::string path = blocks ? "blocks.pak" : "whole.pak";
        RangeRoute& route = addFile(path, patternBytes(300 * KiB, 12), blocks);
        route.faults()->corruptTimes = 1;
        const RecordedRun run = download();
        EXPECT_EQ(run.outcome, DownloadOutcome::completed) << path;
        EXPECT_EQ(run.warnings, std::vector<std::string>{path + ": integrity check failed (attempt 1/3)"});
        // The kind of the last failure stays in the record even though the run recovered and
        // completed.
        EXPECT_EQ(run.failureKind, DownloadFailure::integrity);
        EXPECT_EQ(onDisk(path), route.content());
    }
}

TEST_F(BlockDownloaderTest, ServerErrorsUseUpTheAttemptsAndFailTheRunWithTheirTexts)
{
    RangeRoute& whole = addFile("whole.pak", patternBytes(10 * KiB, 13));
    // No statusTimes is set here, and all three attempts meet the 404. The block case below limits
    // its error to two answers, so its third attempt gets through.
    whole.faults()->status = 404;
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::failed);
    EXPECT_EQ(run.failureKind, DownloadFailure::server);
    EXPECT_EQ(run.warnings, std::vector<std::string>(3, "whole.pak: server returned HTTP 404"));
    EXPECT_EQ(onDisk("whole.pak"), "<missing>");

    manifest.files.clear();
    // The file is exactly one block long, so each warning must name block 0 and their order is
    // fixed.
    RangeRoute& blocks = addFile("blocks.pak", patternBytes(64 * KiB, 14), 64 * KiB);
    blocks.faults()->status = 500;
    blocks.faults()->statusTimes = 2;
    const RecordedRun retried = download();
    EXPECT_EQ(retried.outcome, DownloadOutcome::completed);
    EXPECT_EQ(retried.warnings, (std::vector<std::string>{"blocks.pak: block 0: server returned HTTP 500 (attempt 1/3)",
                                                         "blocks.pak: block 0: server returned HTTP 500 (attempt 2/3)"}));
}

TEST_F(BlockDownloaderTest, ShortAnswersAreRecordedAndRetried)
{
    RangeRoute& whole = addFile("whole.pak", patternBytes(100 * KiB, 15));
    // Each answer breaks off after 20,000 bytes, but the bytes received are kept and the next
    // request starts behind them. Three attempts reach only 60,000 of 102,400, so the run fails
    // despite its progress.
    whole.faults()->cutTo = 20000;
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::failed);
    EXPECT_EQ(run.warnings, (std::vector<std::string>{"whole.pak: connection closed at 20000 of 102400 bytes",
                                                     "whole.pak: connection closed at 40000 of 102400 bytes",
                                                     "whole.pak: connection closed at 60000 of 102400 bytes"}));
    EXPECT_EQ(whole.ranges(), (std::vector<std::string>{"", "bytes=20000-", "bytes=40000-"}));

    manifest.files.clear();
    RangeRoute& blocks = addFile("blocks.pak", patternBytes(64 * KiB, 16), 64 * KiB);
    blocks.faults()->cutTo = 1000;
    const RecordedRun shortBlocks = download();
    EXPECT_EQ(shortBlocks.outcome, DownloadOutcome::failed);
    EXPECT_EQ(shortBlocks.warnings.front(), "blocks.pak: block 0: got 1000 of 65536 bytes (attempt 1/3)");
    EXPECT_EQ(shortBlocks.failureKind, DownloadFailure::network);
}

// An attempt that got 1 MiB or more before it failed is repeated without using up an
// attempt (two free retries here); one that got less uses one up.
struct FreeRetryCase {
    const char* name;
    bool blocks;
    // Bytes the server sends before it cuts each answer. The cases sit on both sides of the 1 MiB
    // limit, one byte apart.
    std::int64_t cutTo;
    // Requests expected on the route, counting the free repeats.
    std::size_t requests;
    DownloadOutcome outcome;
};

// A suite with parameters needs its own class, because TEST_P requires WithParamInterface beside
// the download fixture.
class FreeRetries : public DownloadFixture, public ::testing::WithParamInterface<FreeRetryCase> {};

TEST_P(FreeRetries, DependOnHowMuchTheFailedAttemptGot)
{
    const FreeRetryCase& c = GetParam();
    tunables.freeRetries = 2;
    // Raised to 64 MiB so that the 5 MiB file without a block list goes as one stream instead of
    // in blocks.
    tunables.wholeFileLimit = 64 << 20;
    const std::int64_t size = c.blocks ? 2 << 20 : 5 << 20;
    // In block mode the block is as long as the file, so there is a single block and the request
    // count is simply block requests times file attempts.
    RangeRoute& route = addFile("a.pak", patternBytes(size, 23), c.blocks ? std::optional<std::int64_t>(2 << 20) : std::nullopt);
    route.faults()->cutTo = c.cutTo;
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, c.outcome);
    // Whole file: five answers of 1,048,576 bytes make exactly 5 MiB, while three of 1,048,575
    // fall short. In blockCounted each request uses up an attempt, giving three per file attempt,
    // but together they write 3,145,725 bytes, so the file's attempt is still repeated for free: 3
    // x 5 = 15.
    EXPECT_EQ(route.ranges().size(), c.requests);
}

// Whole file: more than 1,048,575 bytes makes a retry free, and the stream goes on
// from where it broke, so five requests finish the file. Blocks: a request that got
// 1,048,576 bytes is repeated for free (2 + 3 requests), and so is the file's
// attempt, which counts every byte written (2 + 3 attempts).
INSTANTIATE_TEST_SUITE_P(
    Rule, FreeRetries,
    ::testing::Values(FreeRetryCase{"wholeFree", false, 1'048'576, 5, DownloadOutcome::completed},
                      FreeRetryCase{"wholeCounted", false, 1'048'575, 3, DownloadOutcome::failed},
                      FreeRetryCase{"blockFree", true, 1'048'576, 25, DownloadOutcome::failed},
                      FreeRetryCase{"blockCounted", true, 1'048'575, 15, DownloadOutcome::failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockDownloaderTest, AJournalIsContinuedWithItsMissingBlocksOnly)
{
    RangeRoute& route = addFile("big.pak", patternBytes(256 * KiB, 17), 64 * KiB);
    std::string partial(256 * KiB, '\0');
    partial.replace(64 * KiB, 64 * KiB, route.content().substr(64 * KiB, 64 * KiB));
    ASSERT_TRUE(writeFileInPlace(partialPath("big.pak"), partial));
    // The journal gives file size, block size, file hash and the finished blocks. Only block 1 is
    // listed, matching the one stretch of real content placed in the zero-filled partial file.
    saveChunkJournal(partialPath("big.pak"), {256 * KiB, 64 * KiB, manifest.files[0].sha256, {1}});

    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    std::vector<std::string> ranges = route.ranges();
    // Blocks may be requested in parallel, so the order of arrival is not fixed.
    std::sort(ranges.begin(), ranges.end());
    // Block 0 stands alone because block 1 is present; blocks 2 and 3 are neighbours and go out as
    // one range of 128 KiB.
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-65535", "bytes=131072-262143"}));
    EXPECT_EQ(onDisk("big.pak"), route.content());
    EXPECT_EQ(std::get<0>(run.progress.front()), 64 * KiB);
}

TEST_F(BlockDownloaderTest, APartialFileThatVanishesDuringItsBlocksIsNeverPlacedRebuilt)
{
    // One block at a time, so that every byte is hashed as it arrives: a new file made
    // in place of the vanished one would hold zeros where the hash saw the first blocks.
    tunables.blockWorkers = 1;
    // One block per request, so no single range runs past the point where the file is removed.
    tunables.spanBytes = 64 * KiB;
    RangeRoute& route = addFile("big.pak", patternBytes(512 * KiB, 19), 64 * KiB);
    route.faults()->slowFrom = 128 * KiB; // the third block waits: time for the progress to show two
    route.faults()->delay = std::chrono::milliseconds(300);
    bool removed = false;
    const RecordedRun run = download({}, [&](BlockDownloader&, const RecordedRun& sofar) {
        if (!removed && !sofar.progress.empty() && std::get<0>(sofar.progress.back()) >= 128 * KiB) {
            // remove() returns true only if the file was there, so the flag records a real
            // deletion and also keeps it from being repeated.
            removed = std::filesystem::remove(partialPath("big.pak")); // another program deletes it
        }
    });
    // Without a deletion the checks below would pass while proving nothing.
    ASSERT_TRUE(removed);
    const std::string placed = onDisk("big.pak");
    // Both giving up and recovering are accepted; what must not appear is a file of the right name
    // with other bytes. The last check adds that a run reported as completed must have placed the
    // right content.
    EXPECT_TRUE(placed == "<missing>" || placed == route.content()) << "a rebuilt partial file was placed";
    EXPECT_FALSE(run.outcome == DownloadOutcome::completed && placed != route.content());
}

TEST_F(BlockDownloaderTest, AJournalOfAnotherBlockSizeIsIgnored)
{
    RangeRoute& route = addFile("big.pak", patternBytes(256 * KiB, 18), 64 * KiB);
    ASSERT_TRUE(writeFileInPlace(partialPath("big.pak"), std::string(256 * KiB, 'x')));
    // The journal claims all eight 32 KiB blocks, which is the whole file. Believing it would
    // leave the 'x' filler unfetched.
    saveChunkJournal(partialPath("big.pak"), {256 * KiB, 32 * KiB, manifest.files[0].sha256, {0, 1, 2, 3, 4, 5, 6, 7}});
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::completed);
    // Four blocks of 64 KiB in spans of 128 KiB make two requests.
    EXPECT_EQ(route.ranges().size(), 2u) << "every block fetched again";
    EXPECT_EQ(onDisk("big.pak"), route.content());
}

TEST_F(BlockDownloaderTest, ADiskWithoutRoomFailsBeforeAnyRequest)
{
    RangeRoute& route = addFile("a.pak", patternBytes(100 * KiB, 21));
    const RecordedRun run = download([](DownloadInputs& inputs) {
        // The 100 KiB file would fit into 100,000,000 bytes, so the failure shows that the run
        // wants room beyond the download itself.
        inputs.freeBytes = [](const std::string&) { return std::optional<std::int64_t>(100'000'000); };
    });
    EXPECT_EQ(run.outcome, DownloadOutcome::failed);
    EXPECT_EQ(run.failureKind, DownloadFailure::diskFull);
    ASSERT_EQ(run.warnings.size(), 1u);
    // rfind with position 0 is a prefix test; the rest of the text names a place that differs
    // between runs.
    EXPECT_EQ(run.warnings[0].rfind("Not enough disk space: 0.2 GB more is needed on ", 0), 0u) << run.warnings[0];
    EXPECT_TRUE(route.ranges().empty());
}

TEST_F(BlockDownloaderTest, AFullDiskFailsTheRunAtOnceAsDiskFull)
{
    // A real full disk: the game folder on a 1 MiB file system.
    test::SmallDisk disk(game.path(), "1m");
    // Mounting needs rights that not every machine grants, so the test is skipped there rather
    // than failed.
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small file system";
    // Keeps the 2 MiB file in one stream, so that a single request runs into the full 1 MiB disk
    // and any retry would show as a second one.
    tunables.wholeFileLimit = 64 << 20;
    RangeRoute& route = addFile("a.pak", patternBytes(2 << 20, 24));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::failed);
    EXPECT_EQ(run.failureKind, DownloadFailure::diskFull);
    EXPECT_EQ(run.warnings, std::vector<std::string>{"a.pak: cannot write: No space left on device"});
    EXPECT_EQ(route.ranges().size(), 1u) << "a full disk is not retried";
    EXPECT_EQ(onDisk("a.pak"), "<missing>");
}

TEST_F(BlockDownloaderTest, AFolderThatCannotHoldTheDownloadFailsTheRun)
{
    addFile("a.pak", patternBytes(10 * KiB, 22));
    // A regular file already holds the name, so a folder cannot be created there.
    ASSERT_TRUE(writeFileInPlace(game / ".partial", "a file where the folder should be"));
    const RecordedRun run = download();
    EXPECT_EQ(run.outcome, DownloadOutcome::failed);
    EXPECT_EQ(run.failureKind, DownloadFailure::permission) << "no retry can make the folder";
    ASSERT_EQ(run.warnings.size(), 1u);
    // Only the start is compared, because the reason at the end comes from the system.
    EXPECT_EQ(run.warnings[0].rfind(folder() + ": cannot create the download folder: ", 0), 0u) << run.warnings[0];
}

} // namespace
} // namespace cvn::test
