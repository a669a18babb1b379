// Download runs of a moved game: the folder it is installed in now is the run's source,
// and every file there with the right size and SHA-256 is copied instead of fetched.
// The server counts every request, so "no network" is a count of zero.
#include "core/files.h"
#include "download_fixture.h"
#include "install/chunk_journal.h"
#include "install/partial_files.h"
#include "platform/file_copy.h"

#include <sys/stat.h>

namespace cvn::test {
namespace {

constexpr std::int64_t KiB = 1024;

class SourceCopyTest : public DownloadFixture {
protected:
    // Publishes the game (a small file, an executable, a file in a sub-folder and one
    // in blocks) and installs an intact copy of it in the old folder.
    void publishGameInOldFolder()
    {
        addFile("small.cfg", "settings of the build");
        addFile("bin/game", patternBytes(40 * KiB, 2));
        manifest.executable = "bin/game";
        addFile("data/big.pak", patternBytes(600 * KiB, 3), 64 * KiB);
        addFile("data/level1.pak", patternBytes(100 * KiB, 4));
        for (const auto& [path, route] : routes)
            ASSERT_TRUE(writeFileInPlace(oldPath(path), route->content()));
    }

    std::filesystem::path oldPath(const std::string& path) const { return finalPathOf(pathToUtf8(old.path()), path); }

    std::size_t requestsFor(const std::string& path) const { return routes.at(path)->ranges().size(); }
    std::size_t requestCount() const
    {
        std::size_t count = 0;
        for (const auto& [path, route] : routes)
            count += route->ranges().size();
        return count;
    }

    RecordedRun move()
    {
        return download([&](DownloadInputs& inputs) { inputs.sourceFolder = pathToUtf8(old.path()); });
    }

    TempDir old;
};

TEST_F(SourceCopyTest, AMoveWithinOneFileSystemTakesEveryFileFromTheOldFolderWithoutARequest)
{
    publishGameInOldFolder();
    std::int64_t total = 0;
    for (const ManifestFile& file : manifest.files)
        total += file.size;

    const RecordedRun run = move();

    EXPECT_EQ(run.outcome, DownloadOutcome::completed) << run.message;
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(run.bytesThisRun, 0);
    EXPECT_EQ(run.bytesCopied, total);
    for (const auto& [path, route] : routes) {
        EXPECT_EQ(onDisk(path), route->content()) << path;
        EXPECT_EQ(readWholeFile(oldPath(path)), route->content()) << path << ": the old folder stays as it was";
    }
    struct stat info {};
    ASSERT_EQ(::stat(finalPath("bin/game").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR) << "the executable keeps its permission";
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(std::get<0>(run.progress.back()), total);
    EXPECT_FALSE(std::filesystem::exists(partialPath(""))) << "the partial folder goes after the run";
}

TEST_F(SourceCopyTest, FilesMissingOrWrongInTheOldFolderAreFetchedAndTheRestCopied)
{
    publishGameInOldFolder();
    std::string damaged = routes.at("data/big.pak")->content();
    damaged[300 * KiB] ^= 0x5a; // right size, wrong SHA-256
    ASSERT_TRUE(writeFileInPlace(oldPath("data/big.pak"), damaged));
    ASSERT_TRUE(writeFileInPlace(oldPath("data/level1.pak"), "cut short"));
    std::filesystem::remove(oldPath("small.cfg"));
    // Wrong in the new folder (of the right size), right in the old one: copied.
    ASSERT_TRUE(writeFileInPlace(finalPath("bin/game"), std::string(40 * KiB, 'z')));

    const RecordedRun run = move();

    EXPECT_EQ(run.outcome, DownloadOutcome::completed) << run.message;
    for (const auto& [path, route] : routes)
        EXPECT_EQ(onDisk(path), route->content()) << path;
    EXPECT_EQ(requestsFor("bin/game"), 0u) << "the intact file is copied over the wrong one";
    EXPECT_GT(requestsFor("data/big.pak"), 0u);
    EXPECT_GT(requestsFor("data/level1.pak"), 0u);
    EXPECT_GT(requestsFor("small.cfg"), 0u);
    EXPECT_EQ(run.bytesCopied, 40 * KiB);
    EXPECT_EQ(readWholeFile(oldPath("data/big.pak")), damaged) << "the old folder is only read";
    EXPECT_TRUE(run.warnings.empty()) << "a file the old folder lacks is no problem";
}

// What a run killed during its copies leaves: a copy cut short in the partial folder,
// and a journal of an earlier download of a block file beside a partial file. The
// next run copies both again and still asks the server for nothing.
TEST_F(SourceCopyTest, CopiesCutShortByAKillAreCopiedAgainWithoutTheNetwork)
{
    publishGameInOldFolder();
    const ManifestFile& big = manifest.files[2];
    ASSERT_EQ(big.path, "data/big.pak");
    std::filesystem::create_directories(partialPath("data"));
    ASSERT_TRUE(writeFileInPlace(partialPath("data/level1.pak"), routes.at("data/level1.pak")->content().substr(0, 30 * KiB)));
    ASSERT_TRUE(writeFileInPlace(partialPath("data/big.pak"), std::string(big.size, '\0')));
    ChunkJournal journal{big.size, 64 * KiB, big.sha256, {0, 1}};
    ASSERT_NO_THROW(saveChunkJournal(partialPath("data/big.pak"), journal));

    const RecordedRun run = move();

    EXPECT_EQ(run.outcome, DownloadOutcome::completed) << run.message;
    EXPECT_EQ(requestCount(), 0u);
    for (const auto& [path, route] : routes)
        EXPECT_EQ(onDisk(path), route->content()) << path;
}

// A pause while files are copied from the old folder (here asked for as the first copy
// begins, while it runs on a worker) ends that copy within a step instead of letting it
// run to its end and be hashed: the run ends paused with nothing placed or counted as
// copied, and the next run copies again, still without the network.
TEST_F(SourceCopyTest, APauseDuringACopyEndsItAndTheNextRunCopiesAgain)
{
    publishGameInOldFolder();
    const std::int64_t hugeSize = 3 * platform::kCopyStepBytes;
    addFile("data/huge.pak", patternBytes(static_cast<std::size_t>(hugeSize), 5), 1024 * KiB);
    ASSERT_TRUE(writeFileInPlace(oldPath("data/huge.pak"), routes.at("data/huge.pak")->content()));

    const RecordedRun paused =
        download([&](DownloadInputs& inputs) { inputs.sourceFolder = pathToUtf8(old.path()); },
                 [](BlockDownloader& downloader, const RecordedRun& so) {
                     if (!so.verifying.empty())
                         downloader.requestPause();
                 });

    EXPECT_EQ(paused.outcome, DownloadOutcome::paused) << paused.message;
    ASSERT_FALSE(paused.verifying.empty());
    EXPECT_EQ(paused.verifying[0], "data/huge.pak") << "the largest file is copied first";
    EXPECT_TRUE(paused.done.empty()) << "nothing is placed after the pause";
    EXPECT_EQ(paused.bytesCopied, 0);
    EXPECT_LT(fileLength(partialPath("data/huge.pak")).value_or(0), hugeSize) << "the copy ran to its end";
    EXPECT_FALSE(std::filesystem::exists(finalPath("data/huge.pak"))) << "placed after the pause";
    EXPECT_EQ(requestCount(), 0u);

    const RecordedRun next = move();
    EXPECT_EQ(next.outcome, DownloadOutcome::completed) << next.message;
    EXPECT_EQ(requestCount(), 0u);
    for (const auto& [path, route] : routes)
        EXPECT_TRUE(onDisk(path) == route->content()) << path; // no 24 MiB in a failure's text
}

} // namespace
} // namespace cvn::test
