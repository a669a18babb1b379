// Hashing as data is written: the final check must give the SHA-256 of what is on
// the disk, whatever order the bytes arrived in.
#include "core/files.h"
#include "install/prefix_hasher.h"
#include "net/crypto.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Each test gets its own 3000 bytes, the same in content and in the file, and a hasher that has
// seen nothing yet.
class PrefixHasherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pattern repeats after 251 bytes, which does not divide 1000, so the 1000-byte pieces
        // differ and a wrong order changes the hash.
        for (int i = 0; i < 3000; ++i)
            content += static_cast<char>(i * 7 % 251);
        ASSERT_TRUE(writeFileInPlace(file, content));
    }
    // Computed at each call, so it follows later changes to content.
    std::string expected() const { return sha256Hex(content); }
    // A view into content, valid only until content changes.
    std::string_view piece(std::size_t from, std::size_t length) const
    {
        return std::string_view(content).substr(from, length);
    }

    test::TempDir folder;
    std::filesystem::path file = folder / "f";
    std::string content;
    PrefixHasher hasher;
};

TEST_F(PrefixHasherTest, AStreamWrittenInOrderNeedsNoReadBack)
{
    hasher.written(0, piece(0, 1000));
    hasher.written(1000, piece(1000, 2000));
    EXPECT_EQ(hasher.hashedBytes(), 3000);
    ASSERT_TRUE(writeFileInPlace(file, content + "tail")); // a read-back would see this
    content += "tail";
    EXPECT_EQ(hasher.finish(file), expected());
}

TEST_F(PrefixHasherTest, BlocksOutOfOrderExtendThePrefixOnlyWhereItEnds)
{
    // The block at 2000 comes while the prefix ends at 0, so it is not hashed. The next two bring
    // the prefix to 2000, and finish() takes the last 1000 bytes from the file.
    hasher.written(2000, piece(2000, 1000));
    hasher.written(0, piece(0, 1000));
    hasher.written(1000, piece(1000, 1000));
    EXPECT_EQ(hasher.hashedBytes(), 2000);
    EXPECT_EQ(hasher.finish(file), expected());
}

TEST_F(PrefixHasherTest, RewritingTheHashedPrefixStartsOver)
{
    hasher.written(0, "garbage that was overwritten later");
    // Starts again at 0, inside the hashed prefix, so the count is 500 and not added to the
    // garbage.
    hasher.written(0, piece(0, 500));
    EXPECT_EQ(hasher.hashedBytes(), 500);
    EXPECT_EQ(hasher.finish(file), expected());
}

TEST_F(PrefixHasherTest, APartialFromAnEarlierRunIsReadOnceThenTheStreamContinues)
{
    EXPECT_TRUE(hasher.extendFromFile(file, 1200));
    hasher.written(1200, piece(1200, 1800));
    EXPECT_EQ(hasher.hashedBytes(), 3000);
    EXPECT_EQ(hasher.finish(file), expected());

    PrefixHasher beyondTheEnd;
    // One byte more than the file has.
    EXPECT_FALSE(beyondTheEnd.extendFromFile(file, 3001));
    EXPECT_EQ(beyondTheEnd.hashedBytes(), 0) << "starts over rather than hash a gap";
    EXPECT_EQ(beyondTheEnd.finish(file), expected());
}

TEST_F(PrefixHasherTest, AFileShorterThanTheHashedPrefixOrMissingHasNoHash)
{
    // 3004 bytes are hashed but the file holds 3000, so the hash would not describe the file.
    hasher.written(0, content + "more");
    EXPECT_FALSE(hasher.finish(file));
    PrefixHasher other;
    EXPECT_FALSE(other.finish(folder / "missing"));
}

} // namespace
} // namespace cvn
