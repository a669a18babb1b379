/*
 * Writes files in a fresh temporary folder and reads them back, for atomic replacement, in-place
 * writing and appending. The atomic cases also look at the neighbouring ".tmp" path, which is
 * where new content goes before it takes the target's place.
 */
#include "core/files.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(AtomicWrite, ReplacesWholeFileCreatesFoldersAndLeavesNoTemporary)
{
    test::TempDir dir;
    const auto path = dir / "nested/deeper/state.json";
    // The first content is longer than the second, so a tail left over from it would show in the
    // read below.
    ASSERT_TRUE(writeFileAtomically(path, "first, longer content"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readWholeFile(path).value_or(""), "second");
    EXPECT_FALSE(std::filesystem::exists(dir / "nested/deeper/state.json.tmp"));
}

TEST(AtomicWrite, FailureLeavesTheOldFileAlone)
{
    test::TempDir dir;
    const auto path = dir / "state.json";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // A folder where the temporary file should go makes the write fail.
    std::filesystem::create_directory(dir / "state.json.tmp");
    const FileResult result = writeFileAtomically(path, "new");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(readWholeFile(path).value_or(""), "old");
}

TEST(InPlaceWriteAndAppend, OverwriteAndExtend)
{
    test::TempDir dir;
    const auto path = dir / "log/out.txt";
    ASSERT_TRUE(writeFileInPlace(path, "abcdef"));
    ASSERT_TRUE(writeFileInPlace(path, "xy"));
    ASSERT_TRUE(appendToFile(path, "z"));
    EXPECT_EQ(readWholeFile(path).value_or(""), "xyz");
    std::string error;
    // A missing file gives no value and fills in the error, which keeps it distinct from an empty
    // file.
    EXPECT_FALSE(readWholeFile(dir / "missing", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace cvn
