// The block journal: which texts count as a journal for the file at hand, what a
// valid one credits, and that it is found only beside a partial file of the right
// length.
#include "core/files.h"
#include "install/chunk_journal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

// The journal must agree with all three values. The hash is compared as plain text, so a short one
// will do here.
const JournalKey kKey{100, 16, "ab12"}; // 7 blocks: 0..5 full, 6 short

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores, as GoogleTest requires.
struct JournalCase {
    const char* name;
    const char* text;
    bool valid;
};

class ChunkJournalText : public ::testing::TestWithParam<JournalCase> {};

TEST_P(ChunkJournalText, CountsOnlyWhenEveryFieldMatches)
{
    EXPECT_EQ(parseChunkJournal(GetParam().text, kKey).has_value(), GetParam().valid) << GetParam().text;
}

// Most rows change one thing in the valid text, so a failure points to a single rule. The hash is
// case-sensitive, and 100.0 is refused although it equals 100. One entry of the wrong type in
// "done" voids the whole journal, unlike an integer out of range.
INSTANTIATE_TEST_SUITE_P(
    Rules, ChunkJournalText,
    ::testing::Values(
        JournalCase{"valid", R"({"size":100,"chunk":16,"sha256":"ab12","done":[0,2]})", true},
        JournalCase{"emptyDone", R"({"size":100,"chunk":16,"sha256":"ab12","done":[]})", true},
        JournalCase{"otherOrder", R"({"done":[1],"sha256":"ab12","chunk":16,"size":100})", true},
        JournalCase{"otherSize", R"({"size":101,"chunk":16,"sha256":"ab12","done":[]})", false},
        JournalCase{"otherChunk", R"({"size":100,"chunk":32,"sha256":"ab12","done":[]})", false},
        JournalCase{"otherHash", R"({"size":100,"chunk":16,"sha256":"AB12","done":[]})", false},
        JournalCase{"sizeAsText", R"({"size":"100","chunk":16,"sha256":"ab12","done":[]})", false},
        JournalCase{"sizeAsReal", R"({"size":100.0,"chunk":16,"sha256":"ab12","done":[]})", false},
        JournalCase{"noDone", R"({"size":100,"chunk":16,"sha256":"ab12"})", false},
        JournalCase{"doneNotList", R"({"size":100,"chunk":16,"sha256":"ab12","done":{}})", false},
        JournalCase{"doneWithText", R"({"size":100,"chunk":16,"sha256":"ab12","done":[1,"2"]})", false},
        JournalCase{"doneWithReal", R"({"size":100,"chunk":16,"sha256":"ab12","done":[1.5]})", false},
        JournalCase{"notObject", R"([100,16])", false},
        JournalCase{"truncated", R"({"size":100,"chunk":16,"sha2)", false},
        JournalCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkJournal, CreditsOnlyBlocksTheFileHasOnceEachInOrder)
{
    // Blocks run from 0 to 6. -1, 7 and the value too large for 64 signed bits are dropped without
    // voiding the journal, the repeated 2 counts once, and the rest is sorted, so [6,2,2,...]
    // becomes {2, 6}.
    const auto journal =
        parseChunkJournal(R"({"size":100,"chunk":16,"sha256":"ab12","done":[6,2,2,-1,7,18446744073709551615]})", kKey);
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->done, (std::vector<std::int64_t>{2, 6}));
}

TEST(ChunkJournal, TextRoundTrips)
{
    const ChunkJournal journal{kKey.size, kKey.chunk, kKey.sha256, {0, 3, 6}};
    // The exact text is pinned, including the order of the members, although the parser accepts
    // them in any order.
    EXPECT_EQ(serialiseChunkJournal(journal), R"({"size":100,"chunk":16,"sha256":"ab12","done":[0,3,6]})");
    EXPECT_EQ(parseChunkJournal(serialiseChunkJournal(journal), kKey), journal);
}

// Members are initialised in the order they are declared, so folder has to stay above partial,
// which is built from it.
class ChunkJournalFile : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE here leaves only this helper, and the calling test carries on.
    void makePartial(std::int64_t length) { ASSERT_TRUE(writeFileInPlace(partial, std::string(length, 'x'))); }

    test::TempDir folder;
    std::filesystem::path partial = folder / "data.pak";
    ChunkJournal journal{kKey.size, kKey.chunk, kKey.sha256, {1, 4}};
};

TEST_F(ChunkJournalFile, SavedJournalLoadsBesideAFullLengthPartial)
{
    makePartial(kKey.size);
    // The journal's path is the partial's full name with ".chunks" added, so the ".pak" extension
    // stays. The ".tmp" beside it must be gone after a save.
    saveChunkJournal(partial, journal);
    EXPECT_EQ(journalPathFor(partial), folder / "data.pak.chunks");
    EXPECT_FALSE(std::filesystem::exists(folder / "data.pak.chunks.tmp"));
    EXPECT_EQ(loadChunkJournal(partial, kKey), journal);

    journal.done.push_back(5);
    saveChunkJournal(partial, journal); // replaces the old one
    EXPECT_EQ(loadChunkJournal(partial, kKey), journal);
}

TEST_F(ChunkJournalFile, CountsAsNoneWithoutItsPartialOrWithAPartialOfAnotherLength)
{
    saveChunkJournal(partial, journal);
    EXPECT_FALSE(loadChunkJournal(partial, kKey)) << "no partial file";
    // 99 bytes instead of 100: a partial of another length cannot be the file the journal's block
    // numbers were recorded for.
    makePartial(kKey.size - 1);
    EXPECT_FALSE(loadChunkJournal(partial, kKey)) << "partial too short";
    // The partial now has the right length, so only the removed journal can explain the empty
    // answer.
    makePartial(kKey.size);
    std::filesystem::remove(journalPathFor(partial));
    EXPECT_FALSE(loadChunkJournal(partial, kKey)) << "no journal";
}

} // namespace
} // namespace cvn
