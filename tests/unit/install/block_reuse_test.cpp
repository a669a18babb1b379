// Block reuse checked against a brute-force matcher written here: it hashes every
// window from scratch instead of rolling, and follows the same greedy rules (blocks in
// place first; then, when enough is missing, the first matching missing full block at
// each position of the old file).
#include "core/files.h"
#include "install/block_hashes.h"
#include "install/block_reuse.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "unit/selfupdate/offer_signer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace cvn {
namespace {

// Small enough that a file of a few kilobytes has dozens of blocks, which keeps the brute-force
// matcher affordable.
constexpr std::int64_t kBlock = 64;

// Polynomial hash modulo 2^64: each step multiplies by the prime and adds the next byte, and the
// upper 32 bits are the result. It must give the same values as weakHashOf(rollingHash()), which
// the last test checks.
std::uint32_t naiveWeak(std::string_view bytes)
{
    std::uint64_t h = 0;
    // The cast matters where char is signed: a byte such as 0xFF would otherwise be added as -1
    // instead of 255.
    for (const char c : bytes)
        h = h * 0x100000001B3ull + static_cast<unsigned char>(c);
    return static_cast<std::uint32_t>(h >> 32);
}

// 16 hexadecimal digits, the first 8 bytes of the SHA-256.
std::string prefix(std::string_view bytes)
{
    return test::sha256HexOf(bytes).substr(0, 16);
}

// Builds the block list a manifest would carry for file: one record of 24 characters per block, 8
// for the weak hash and 16 for the strong prefix, with no separators. The last block may be short:
// 100 bytes in blocks of 64 give records for 64 and 36 bytes. An empty file gives no records.
ManifestBlocks blockListOf(const std::string& file, std::int64_t blockSize)
{
    ManifestBlocks blocks{blockSize, ""};
    for (std::size_t start = 0; start < file.size(); start += static_cast<std::size_t>(blockSize)) {
        const std::string_view block = std::string_view(file).substr(start, static_cast<std::size_t>(blockSize));
        char weak[9];
        // The zero padding keeps records at a fixed width, so record i can be found by its offset.
        // The buffer holds 8 digits and the terminator.
        std::snprintf(weak, sizeof weak, "%08x", naiveWeak(block));
        blocks.hashes += weak + prefix(block);
    }
    return blocks;
}

// Returns, in ascending order, the indices of newFile's blocks that can be taken from oldFile. The
// first pass compares blocks at their own offset; the second slides a window over the old file for
// the full blocks still missing. The second runs only when at least minimumMissing bytes are still
// to be found.
std::vector<std::int64_t> bruteForce(const std::string& oldFile, const std::string& newFile, std::int64_t b,
                                     std::int64_t minimumMissing)
{
    const auto n = static_cast<std::int64_t>(newFile.size());
    // Rounds up so that a short last block counts: 100 bytes in blocks of 64 give (100 + 63) / 64
    // = 2.
    const std::int64_t count = (n + b - 1) / b;
    const auto blockOf = [&](std::int64_t i) {
        return std::string_view(newFile).substr(static_cast<std::size_t>(i * b),
                                                static_cast<std::size_t>(std::min(b, n - i * b)));
    };
    std::set<std::int64_t> found;
    std::int64_t foundBytes = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string_view wanted = blockOf(i);
        const auto start = static_cast<std::size_t>(i * b);
        // Blocks start at rising offsets, so once one reaches past the end of the old file, the
        // later ones do as well.
        if (start + wanted.size() > oldFile.size())
            break;
        if (std::string_view(oldFile).substr(start, wanted.size()) == wanted) {
            found.insert(i);
            foundBytes += static_cast<std::int64_t>(wanted.size());
        }
    }
    // A short last block is left out because the window is always b bytes long; it can only be
    // found in place.
    std::vector<std::int64_t> missingFull;
    for (std::int64_t i = 0; i < count; ++i)
        if (!found.contains(i) && blockOf(i).size() == static_cast<std::size_t>(b))
            missingFull.push_back(i);
    if (!missingFull.empty() && static_cast<std::int64_t>(oldFile.size()) >= b && n - foundBytes >= minimumMissing) {
        std::size_t position = 0;
        while (!missingFull.empty() && position + static_cast<std::size_t>(b) <= oldFile.size()) {
            const std::string_view window = std::string_view(oldFile).substr(position, static_cast<std::size_t>(b));
            // Searches the missing blocks in ascending order and compares hashes, not bytes, as
            // the code under test has only the block list to go by.
            const auto match = std::find_if(missingFull.begin(), missingFull.end(), [&](std::int64_t i) {
                return naiveWeak(blockOf(i)) == naiveWeak(window) && prefix(blockOf(i)) == prefix(window);
            });
            if (match != missingFull.end()) {
                // One window fills one block. If the new file holds the same content twice, the
                // second block stays missing until another copy turns up further on in the old
                // file.
                found.insert(*match);
                missingFull.erase(match);
                // Jumps past the matched bytes, so matches never overlap; without a match the
                // window moves by a single byte.
                position += static_cast<std::size_t>(b);
            } else {
                ++position;
            }
        }
    }
    return {found.begin(), found.end()};
}

// The same count and seed give the same bytes on every run, so a failure can be repeated.
std::string randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string out(count, '\0');
    for (char& c : out)
        c = static_cast<char>(random() & 0xff);
    return out;
}

TEST(BlockReuse, AgreesWithABruteForceMatcher)
{
    // 40 * 64 + 17 = 2577 bytes, which makes 41 blocks with a last one of 17 bytes.
    const std::string base = randomBytes(40 * kBlock + 17, 1);
    const std::string repeated = randomBytes(kBlock, 2);
    std::string withRepeats = base;
    withRepeats.replace(5 * kBlock, kBlock, repeated);
    withRepeats.replace(9 * kBlock, kBlock, repeated);
    std::string oldWithOneRepeat = base;
    // The two copies lie at offsets 1283 and 1925, neither a multiple of 64, so only the sliding
    // search can find them. The first then fills block 5 of withRepeats and the second block 9.
    oldWithOneRepeat.replace(20 * kBlock + 3, kBlock, repeated);
    oldWithOneRepeat.replace(30 * kBlock + 5, kBlock, repeated);

    struct Row {
        const char* name;
        std::string oldFile;
        std::string newFile;
        std::int64_t minimumMissing = 0;
        std::optional<std::vector<std::int64_t>> expected; // when the answer is known by heart
    };
    std::vector<std::int64_t> everyBlock;
    for (std::int64_t i = 0; i < 41; ++i)
        everyBlock.push_back(i);
    // A row without expected relies on the brute-force answer alone. The row with a minimum of 1
    // << 30 asks for far more missing bytes than the file has, which rules out the sliding search;
    // since the insertion shifts every block, nothing is found in place either.
    const std::vector<Row> rows = {
        {"identical", base, base, 0, everyBlock},
        {"1,000 bytes inserted at the start", base, randomBytes(1000, 3) + base},
        {"bytes inserted in the middle", base, base.substr(0, 700) + "inserted" + base.substr(700)},
        {"bytes deleted near the start", base, base.substr(0, 10) + base.substr(110)},
        {"insertion without the shifted search", base, randomBytes(1000, 3) + base, 1 << 30,
         std::vector<std::int64_t>{}},
        {"repeated blocks filled by successive matches", oldWithOneRepeat, withRepeats},
        {"short last block only in place", base + "tail", "x" + base + "tail"},
        {"old file shorter than a block", base.substr(0, 10), base},
        {"nothing in common", base, std::string(3 * kBlock, '\0')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        ASSERT_TRUE(writeFileInPlace(dir / "old", row.oldFile));
        // The partial file must already have its final length, as found blocks are written at
        // their own offsets.
        ASSERT_TRUE(writeFileInPlace(dir / "partial", std::string(row.newFile.size(), '\0')));
        const ManifestBlocks blocks = blockListOf(row.newFile, kBlock);
        const auto found = reuseBlocks(dir / "old", dir / "partial", static_cast<std::int64_t>(row.newFile.size()),
                                       blocks, BlockReuseTunables{row.minimumMissing, 9});
        EXPECT_EQ(found, bruteForce(row.oldFile, row.newFile, kBlock, row.minimumMissing));
        if (row.expected) {
            EXPECT_EQ(found, *row.expected);
        }
        const std::string partial = readWholeFile(dir / "partial").value_or("");
        ASSERT_EQ(partial.size(), row.newFile.size());
        // Only the answered blocks are compared. For a short last block, substr() stops at the end
        // of the file on both sides.
        for (const std::int64_t i : found) {
            const auto start = static_cast<std::size_t>(i * kBlock);
            EXPECT_EQ(partial.substr(start, kBlock), row.newFile.substr(start, kBlock)) << "block " << i;
        }
    }
}

TEST(BlockReuse, ShiftedBlocksAreFoundInLongFiles)
{
    // Enough blocks that the insertion leaves many shifted blocks, and a block size
    // that makes the 9-block buffer refill many times.
    const std::string base = randomBytes(3000 * kBlock, 4);
    const std::string newFile = randomBytes(1000, 5) + base;
    test::TempDir dir;
    ASSERT_TRUE(writeFileInPlace(dir / "old", base));
    ASSERT_TRUE(writeFileInPlace(dir / "partial", std::string(newFile.size(), '\0')));
    const auto found = reuseBlocks(dir / "old", dir / "partial", static_cast<std::int64_t>(newFile.size()),
                                   blockListOf(newFile, kBlock), BlockReuseTunables{0, 9});
    EXPECT_EQ(found, bruteForce(base, newFile, kBlock, 0));
    // The new file is 193,000 bytes long. 1,000 inserted bytes fill blocks 0 to 14 and part of
    // block 15, and the last block is short, so blocks 16 to 3014 are whole shifted blocks: 2,999
    // of them. The bound leaves a little room below that.
    EXPECT_GE(found.size(), 2990u);
}

// Found blocks are written while the scan goes on; a write that fails (a full disk) ends
// the step, and only blocks that really reached the partial file are answered.
TEST(BlockReuse, OnlyBlocksWrittenToDiskAreAnswered)
{
    constexpr std::int64_t kLargeBlock = 4096;
    const std::string file = randomBytes(8 << 20, 8); // several of the step's large reads and writes
    test::TempDir dir;
    ASSERT_TRUE(writeFileInPlace(dir / "old", file));
    const ManifestBlocks blocks = blockListOf(file, kLargeBlock);
    const auto size = static_cast<std::int64_t>(file.size());
    // 8 MiB in blocks of 4096 bytes is exactly 2048 blocks, with no short one at the end.
    const std::int64_t count = size / kLargeBlock;

    // First a run with enough room, to show that all blocks are found when no write fails; the run
    // on the small disk is measured against this count.
    ASSERT_TRUE(writeFileInPlace(dir / "partial", std::string(file.size(), '\0')));
    EXPECT_EQ(reuseBlocks(dir / "old", dir / "partial", size, blocks).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(readWholeFile(dir / "partial"), file);

    std::filesystem::create_directory(dir / "small");
    // At 1536 KiB the disk cannot hold the 8 MiB file, so a write has to fail part of the way
    // through.
    test::SmallDisk disk(dir / "small", "1536k");
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small file system";
    const auto partial = dir / "small" / "partial";
    ASSERT_TRUE(writeFileInPlace(partial, ""));
    std::filesystem::resize_file(partial, file.size()); // sparse: takes no space yet
    const auto found = reuseBlocks(dir / "old", partial, size, blocks);
    ASSERT_FALSE(found.empty());
    EXPECT_LT(found.size(), static_cast<std::size_t>(count));
    const std::string written = readWholeFile(partial).value_or("");
    ASSERT_EQ(written.size(), file.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Old and new file are the same, so blocks are found in place from the start of the file,
        // and those written before the failure must be an unbroken run from 0.
        ASSERT_EQ(found[i], static_cast<std::int64_t>(i)) << "the blocks written are the first ones, in order";
        const auto start = static_cast<std::size_t>(found[i] * kLargeBlock);
        EXPECT_EQ(written.compare(start, kLargeBlock, file, start, kLargeBlock), 0) << "block " << found[i];
    }
}

TEST(BlockReuse, NothingIsReusedWhenTheBlockListDoesNotFitTheFile)
{
    const std::string base = randomBytes(10 * kBlock, 6);
    test::TempDir dir;
    ASSERT_TRUE(writeFileInPlace(dir / "old", base));
    ASSERT_TRUE(writeFileInPlace(dir / "partial", std::string(base.size(), '\0')));
    ManifestBlocks blocks = blockListOf(base, kBlock);
    // Without its first record the list has nine records for a file of ten blocks.
    ManifestBlocks oneShort{blocks.size, blocks.hashes.substr(kBlockRecordSize)};
    EXPECT_TRUE(reuseBlocks(dir / "old", dir / "partial", static_cast<std::int64_t>(base.size()), oneShort).empty());
    // The reverse mismatch: a list of ten records for a file of size 0.
    EXPECT_TRUE(reuseBlocks(dir / "old", dir / "partial", 0, blocks).empty());
    EXPECT_TRUE(reuseBlocks(dir / "missing", dir / "partial", static_cast<std::int64_t>(base.size()), blocks).empty());
    // Records whose weak hash is not hexadecimal never match; the others still do.
    blocks.hashes.replace(0, 8, "zzzzzzzz");
    const auto found = reuseBlocks(dir / "old", dir / "partial", static_cast<std::int64_t>(base.size()), blocks);
    // Ten blocks less the one with the spoilt record; the answer therefore starts at block 1.
    EXPECT_EQ(found.size(), 9u);
    EXPECT_EQ(found.front(), 1);
}

TEST(BlockReuse, RollingHashMatchesItsDefinition)
{
    const std::string bytes = randomBytes(1031, 7);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const std::size_t length : {0u, 1u, 3u, 4u, 5u, 64u, 1031u}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(weakHashOf(rollingHash(data, length)), naiveWeak(std::string_view(bytes).substr(0, length)));
        if (length > 0) {
            const std::string block = bytes.substr(0, length);
            // With the block size equal to the length, blockListOf() yields a single record, which
            // can be compared directly.
            EXPECT_EQ(blockRecordOf(data, length), blockListOf(block, static_cast<std::int64_t>(length)).hashes);
        }
    }
    EXPECT_EQ(rollingPower(0), 1u);
    EXPECT_EQ(rollingPower(3), kRollingPrime * kRollingPrime * kRollingPrime);
    // One record with mixed-case digits: the weak hash is read as a number, so case does not
    // matter there, while the strong prefix is handed out as text.
    const ManifestBlocks blocks{4, "00A0bCdE0123456789abcdef"};
    EXPECT_EQ(blockRecord(blocks, 0).weak, std::optional<std::uint32_t>(0x00a0bcde));
    EXPECT_EQ(blockRecord(blocks, 0).strongPrefix, "0123456789abcdef");
}

} // namespace
} // namespace cvn
