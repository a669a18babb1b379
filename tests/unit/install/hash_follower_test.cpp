// Hashing a file written in blocks: the follower reads back what joins the hashed
// prefix while the transfer goes on, and the result is always the SHA-256 of what is
// on the disk.
#include "core/files.h"
#include "core/worker_pool.h"
#include "install/hash_follower.h"
#include "install/written_ranges.h"
#include "net/crypto.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace cvn {
namespace {

struct RangeCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> added;
    std::int64_t from;
    std::int64_t reach;
};

TEST(WrittenRangesTest, ReachesToTheEndOfTheRunWithoutAGap)
{
    const std::vector<RangeCase> cases = {
        {"nothing written", {}, 0, 0},
        {"offset inside a range", {{0, 100}}, 40, 100},
        {"offset at a range's end is not written", {{0, 100}}, 100, 100},
        {"touching ranges join", {{0, 100}, {100, 250}}, 0, 250},
        {"added out of order", {{200, 300}, {0, 100}, {100, 200}}, 50, 300},
        {"a gap stops the reach", {{0, 100}, {101, 200}}, 0, 100},
        {"overlaps merge", {{50, 150}, {0, 60}, {140, 400}}, 0, 400},
        {"one range swallows several", {{10, 20}, {30, 40}, {50, 60}, {0, 100}}, 0, 100},
        {"an empty range adds nothing", {{0, 100}, {100, 100}}, 0, 100},
        {"offset before every range", {{10, 20}}, 5, 5},
    };
    for (const RangeCase& c : cases) {
        WrittenRanges ranges;
        for (const auto& [first, end] : c.added)
            ranges.add(first, end);
        EXPECT_EQ(ranges.reachFrom(c.from), c.reach) << c.name;
    }
}

class HashFollowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4000; ++i)
            content += static_cast<char>(i * 13 % 251);
        ASSERT_TRUE(writeFileInPlace(file, content));
    }
    std::string_view piece(std::size_t from, std::size_t length) const
    {
        return std::string_view(content).substr(from, length);
    }
    // Stops the follower, waits for it, and answers the whole file's hash.
    std::optional<std::string> stopAndFinish(HashFollower& follower, QCoro::Task<void>& following)
    {
        follower.stop();
        test::await(std::move(following));
        return hasher.finish(file);
    }

    test::TempDir folder;
    std::filesystem::path file = folder / "f";
    std::string content;
    PrefixHasher hasher;
};

TEST_F(HashFollowerTest, BlocksThatArrivedAheadAreReadBackOnceThePrefixReachesThem)
{
    HashFollower follower(hasher, file, 1000);
    auto following = follower.run();
    follower.written(1000, piece(1000, 1000)); // a second request, ahead
    follower.written(2000, piece(2000, 1000));
    follower.written(0, piece(0, 1000));       // the first request joins them
    EXPECT_TRUE(test::pumpUntil([&] { return hasher.hashedBytes() == 3000; }))
        << "read back in steps of 1000 up to the end of what was written";
    follower.written(3000, piece(3000, 1000)); // in order again: hashed as it arrives
    EXPECT_EQ(hasher.hashedBytes(), 4000);
    EXPECT_EQ(stopAndFinish(follower, following), sha256Hex(content));
}

TEST_F(HashFollowerTest, ABlockWrittenAgainWithOtherBytesGivesTheHashOfTheNewBytes)
{
    HashFollower follower(hasher, file, 4000);
    auto following = follower.run();
    follower.written(1000, piece(1000, 3000));
    follower.written(0, piece(0, 1000)); // reads back 1000..4000
    ASSERT_TRUE(test::pumpUntil([&] { return hasher.hashedBytes() == 4000; }));

    // A block fetched again after a failed request lands in what was hashed.
    content.replace(2500, 100, std::string(100, 'x'));
    ASSERT_TRUE(writeFileInPlace(file, content));
    follower.written(2500, piece(2500, 100));
    EXPECT_TRUE(test::pumpUntil([&] { return hasher.hashedBytes() == 4000; }))
        << "starts over and reads the whole file back";
    EXPECT_EQ(stopAndFinish(follower, following), sha256Hex(content));
}

TEST_F(HashFollowerTest, AWriteWhileReadingBackStartsOver)
{
    HashFollower follower(hasher, file, 4000);
    auto following = follower.run();
    follower.written(1000, piece(1000, 3000));
    follower.written(0, piece(0, 1000)); // a read-back of 1000..4000 starts
    // The worker has read the old bytes; the follower hears of it only through the
    // event loop, so the next write lands while it is still reading back.
    workerPool().waitForDone();
    content.replace(2500, 100, std::string(100, 'y'));
    ASSERT_TRUE(writeFileInPlace(file, content));
    follower.written(2500, piece(2500, 100)); // what the worker read is thrown away
    EXPECT_TRUE(test::pumpUntil([&] { return hasher.hashedBytes() == 4000; }));
    EXPECT_EQ(stopAndFinish(follower, following), sha256Hex(content));
}

TEST_F(HashFollowerTest, BlocksFromTheJournalAreOnTheDiskAlready)
{
    HashFollower follower(hasher, file);
    follower.onDisk(0, 2500);
    auto following = follower.run();
    EXPECT_TRUE(test::pumpUntil([&] { return hasher.hashedBytes() == 2500; }));
    follower.written(2500, piece(2500, 1500));
    EXPECT_EQ(stopAndFinish(follower, following), sha256Hex(content));
}

TEST_F(HashFollowerTest, AStopLeavesTheRestToTheFinalCheck)
{
    HashFollower follower(hasher, file);
    auto following = follower.run();
    follower.written(2000, piece(2000, 2000)); // never joined: the first block is missing
    EXPECT_EQ(hasher.hashedBytes(), 0);
    EXPECT_EQ(stopAndFinish(follower, following), sha256Hex(content));
}

TEST_F(HashFollowerTest, AFileThatCannotBeReadIsLeftToTheFinalCheck)
{
    const std::filesystem::path missing = folder / "missing";
    HashFollower follower(hasher, missing);
    auto following = follower.run();
    follower.written(1000, piece(1000, 1000));
    follower.written(0, piece(0, 1000));
    test::pumpEvents();
    follower.stop();
    test::await(std::move(following));
    EXPECT_EQ(hasher.hashedBytes(), 0) << "the read-back failed and gave up";
    EXPECT_FALSE(hasher.finish(missing));
}

} // namespace
} // namespace cvn
