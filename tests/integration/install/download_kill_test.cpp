// A download process killed (SIGKILL) in the middle of a block transfer leaves a
// partial file whose journal names only blocks that are on disk, and the next run
// finishes from there and verifies the file.
#include "core/files.h"
#include "download_fixture.h"
#include "install/chunk_journal.h"
#include "support/event_loop.h"

#include <QProcess>

#include <csignal>

namespace cvn::test {
namespace {

namespace kt = kill_test;
using namespace std::chrono_literals;

class DownloadKillTest : public DownloadFixture {};

TEST_F(DownloadKillTest, AKilledRunLeavesOnlyTrueBlocksAndTheNextRunFinishes)
{
    RangeRoute& route = addFile(kt::kPath, patternBytes(kt::kSize, kt::kSeed), kt::kBlockSize);
    route.faults().slowFrom = 4 * kt::kBlockSize; // from the fifth block on, one answer takes a while
    route.faults().delay = 300ms;
    const JournalKey key{kt::kSize, kt::kBlockSize, manifest.files[0].sha256};

    QProcess child;
    child.start(CVN_DOWNLOAD_CHILD_BIN, {QString::fromStdString(server.baseUrl()),
                                         QString::fromStdString(server.caFile().string()),
                                         QString::fromStdString(folder())});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool midway = pumpUntil([&] {
        const auto journal = loadChunkJournal(partialPath(kt::kPath), key);
        return journal && journal->done.size() >= 5;
    }, 20s);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_TRUE(midway) << "the child never got half way";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(onDisk(kt::kPath), "<missing>") << "nothing unverified reaches the game folder";
    const auto journal = loadChunkJournal(partialPath(kt::kPath), key);
    ASSERT_TRUE(journal);
    ASSERT_LT(journal->done.size(), static_cast<std::size_t>(kt::kSize / kt::kBlockSize));
    const std::string partial = readWholeFile(partialPath(kt::kPath)).value_or("");
    for (const std::int64_t index : journal->done)
        EXPECT_EQ(partial.substr(index * kt::kBlockSize, kt::kBlockSize),
                  route.content().substr(index * kt::kBlockSize, kt::kBlockSize))
            << "block " << index << " is marked done but not on disk";

    route.faults().slowFrom = -1;
    const std::size_t requestsBefore = route.ranges().size();
    const RecordedRun second = download();
    EXPECT_EQ(second.outcome, DownloadOutcome::completed) << second.message;
    EXPECT_EQ(onDisk(kt::kPath), route.content());
    EXPECT_EQ(second.bytesThisRun, kt::kSize - static_cast<std::int64_t>(journal->done.size()) * kt::kBlockSize);
    EXPECT_GT(route.ranges().size(), requestsBefore);
}

} // namespace
} // namespace cvn::test
