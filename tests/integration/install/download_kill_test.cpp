// Download processes killed (SIGKILL) part way: in the middle of a block transfer, the
// partial file's journal names only blocks that are on disk and the next run finishes
// from there; in an update killed again and again, every file of the game folder holds
// its old bytes or its new bytes after each kill, and the run left alone completes.
#include "core/files.h"
#include "download_fixture.h"
#include "install/chunk_journal.h"
#include "support/event_loop.h"

#include <QProcess>

#include <csignal>

namespace cvn::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kBlockSize = 64 << 10;

class DownloadKillTest : public DownloadFixture {
protected:
    // Starts a download process on the fixture's build (one block per request), copying
    // from sourceFolder when one is given.
    void startChild(QProcess& child, const std::optional<std::filesystem::path>& sourceFolder = std::nullopt)
    {
        const std::filesystem::path manifestFile = scratch.path() / "manifest.json";
        writeManifest(manifestFile);
        QStringList arguments{QString::fromStdString(server.baseUrl()), QString::fromStdString(server.caFile().string()),
                              QString::fromStdString(folder()), QString::fromStdString(manifestFile.string())};
        if (sourceFolder)
            arguments << QString::fromStdString(sourceFolder->string());
        child.start(CVN_DOWNLOAD_CHILD_BIN, arguments);
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // Kills the process unless it has ended already.
    static void killChild(QProcess& child)
    {
        if (child.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
    }

    std::size_t requestCount() const
    {
        std::size_t count = 0;
        for (const auto& [path, route] : routes)
            count += route->ranges().size();
        return count;
    }

    // Every file of the game folder outside its partial folder, by relative path.
    std::map<std::string, std::string> gameFiles() const
    {
        std::map<std::string, std::string> files;
        for (auto it = std::filesystem::recursive_directory_iterator(game.path());
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->path().filename() == ".partial") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file())
                files[std::filesystem::relative(it->path(), game.path()).generic_string()] =
                    readWholeFile(it->path()).value_or("<unreadable>");
        }
        return files;
    }

    TempDir scratch; // outside the game folder
};

TEST_F(DownloadKillTest, AKilledRunLeavesOnlyTrueBlocksAndTheNextRunFinishes)
{
    const std::string path = "big.pak";
    const std::int64_t size = 1 << 20;
    RangeRoute& route = addFile(path, patternBytes(size, 99), kBlockSize);
    route.faults()->slowFrom = 4 * kBlockSize; // from the fifth block on, one answer takes a while
    route.faults()->delay = 300ms;
    const JournalKey key{size, kBlockSize, manifest.files[0].sha256};

    QProcess child;
    startChild(child);
    const bool midway = pumpUntil([&] {
        const auto journal = loadChunkJournal(partialPath(path), key);
        return journal && journal->done.size() >= 5;
    }, 20s);
    killChild(child);
    ASSERT_TRUE(midway) << "the child never got half way";
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(onDisk(path), "<missing>") << "nothing unverified reaches the game folder";
    const auto journal = loadChunkJournal(partialPath(path), key);
    ASSERT_TRUE(journal);
    ASSERT_LT(journal->done.size(), static_cast<std::size_t>(size / kBlockSize));
    const std::string partial = readWholeFile(partialPath(path)).value_or("");
    for (const std::int64_t index : journal->done)
        EXPECT_EQ(partial.substr(index * kBlockSize, kBlockSize), route.content().substr(index * kBlockSize, kBlockSize))
            << "block " << index << " is marked done but not on disk";

    route.faults()->slowFrom = -1;
    const std::size_t requestsBefore = route.ranges().size();
    const RecordedRun second = download();
    EXPECT_EQ(second.outcome, DownloadOutcome::completed) << second.message;
    EXPECT_EQ(onDisk(path), route.content());
    EXPECT_EQ(second.bytesThisRun, size - static_cast<std::int64_t>(journal->done.size()) * kBlockSize);
    EXPECT_GT(route.ranges().size(), requestsBefore);
}

// Like a machine that keeps crashing during an update: each run is killed after a
// different number of requests, with several files in flight and others being moved
// into place, so the kills land at different steps of different files.
TEST_F(DownloadKillTest, AnUpdateKilledAtManyStepsLeavesEveryFileOldOrNew)
{
    std::map<std::string, std::string> oldFiles;
    std::map<std::string, std::string> newFiles;
    const auto publish = [&](const std::string& path, const std::string& newContent,
                             const std::optional<std::string>& oldContent, bool inBlocks) {
        RangeRoute& route = addFile(path, newContent);
        if (inBlocks)
            manifest.files.back().blocks = matchingBlockListFor(newContent, kBlockSize);
        route.faults()->slowFrom = 0; // every answer takes a while, so kills find files in flight
        route.faults()->delay = 30ms;
        newFiles[path] = newContent;
        if (oldContent) {
            oldFiles[path] = *oldContent;
            ASSERT_TRUE(writeFileInPlace(finalPath(path), *oldContent));
        }
    };
    publish("same.pak", patternBytes(100 << 10, 1), patternBytes(100 << 10, 1), false);
    for (unsigned i = 0; i < 8; ++i)
        publish("small/a" + std::to_string(i) + ".pak", patternBytes(40 << 10, 10 + i), patternBytes(40 << 10, 20 + i),
                false);
    const std::string bigOld = patternBytes(1 << 20, 30);
    std::string bigNew = bigOld;
    for (const std::int64_t block : {2, 9, 15}) // three blocks change; block reuse copies the rest
        bigNew.replace(block * kBlockSize, 1000, patternBytes(1000, 31 + static_cast<unsigned>(block)));
    publish("data/big.pak", bigNew, bigOld, true);
    publish("added.pak", patternBytes(320 << 10, 40), std::nullopt, true);

    bool finishedAlone = false;
    for (const std::size_t requests : {3u, 7u, 9u, 11u, 13u, 16u}) {
        SCOPED_TRACE("killed after " + std::to_string(requests) + " requests");
        const std::size_t before = requestCount();
        QProcess child;
        startChild(child);
        ASSERT_TRUE(pumpUntil([&] { return requestCount() >= before + requests || child.state() == QProcess::NotRunning; },
                              20s));
        const bool endedAlone = child.state() == QProcess::NotRunning;
        killChild(child);
        const std::map<std::string, std::string> files = gameFiles();
        for (const auto& [path, bytes] : files) {
            const bool isOld = oldFiles.contains(path) && bytes == oldFiles.at(path);
            const bool isNew = newFiles.contains(path) && bytes == newFiles.at(path);
            EXPECT_TRUE(isOld || isNew) << path << " holds neither its old nor its new bytes";
        }
        for (const auto& [path, bytes] : oldFiles)
            EXPECT_TRUE(files.contains(path)) << path << " vanished";
        if (endedAlone) {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the download process crashed on its own";
            EXPECT_EQ(child.exitCode(), 0) << "the run that was not killed completes";
            finishedAlone = true;
            break;
        }
    }

    if (!finishedAlone) {
        QProcess last;
        startChild(last);
        ASSERT_TRUE(last.waitForFinished(60000));
        EXPECT_EQ(last.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(last.exitCode(), 0) << "the run left alone completes";
    }
    EXPECT_EQ(gameFiles(), newFiles);
    EXPECT_FALSE(std::filesystem::exists(partialPath(""))) << "the partial folder is removed after the update";
}

// A move killed while it copies: the new folder holds only files that are right, the
// old folder is untouched, and the next run finishes the move without a request.
TEST_F(DownloadKillTest, AMoveKilledWhileItCopiesIsFinishedByTheNextRunWithoutTheNetwork)
{
    TempDir old;
    std::map<std::string, std::string> files;
    for (unsigned i = 0; i < 24; ++i) {
        const std::string path = "data/part" + std::to_string(i) + ".pak";
        files[path] = patternBytes(2 << 20, 50 + i);
        addFile(path, files[path], kBlockSize);
        ASSERT_TRUE(writeFileInPlace(old.path() / "data" / ("part" + std::to_string(i) + ".pak"), files[path]));
    }

    QProcess child;
    startChild(child, old.path());
    // As soon as the partial folder holds a copy: the run is in the middle of its copies.
    const bool copying = pumpUntil([&] {
        std::error_code ec;
        return std::filesystem::exists(partialPath("data"), ec) && !std::filesystem::is_empty(partialPath("data"), ec);
    }, 20s);
    killChild(child);
    ASSERT_TRUE(copying) << "the child never started copying";

    for (const auto& [path, bytes] : gameFiles())
        EXPECT_EQ(bytes, files.at(path)) << path << " reached the game folder unchecked";
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(readWholeFile(old.path() / path), bytes) << path << ": the old folder changed";

    QProcess last;
    startChild(last, old.path());
    ASSERT_TRUE(last.waitForFinished(60000));
    EXPECT_EQ(last.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(last.exitCode(), 0);
    EXPECT_EQ(gameFiles(), files);
    EXPECT_EQ(requestCount(), 0u) << "a move on one disk asks the server for nothing, killed or not";
}

} // namespace
} // namespace cvn::test
