// The partial folder: where partial files go, and its removal after a run.
#include "core/files.h"
#include "core/paths.h"
#include "install/disk_space_check.h"
#include "install/partial_files.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(PartialFiles, SitInTheGameFoldersPartialFolderWithNativeSeparators)
{
    // One character as a string, in round brackets: braces would build a string from a list of two
    // characters.
    const std::string s(1, kNativeSeparator);
    EXPECT_EQ(pathToUtf8(partialFolderOf("/games/x")), "/games/x" + s + ".partial");
    EXPECT_EQ(pathToUtf8(partialPathOf("/games/x", "data\\maps/a.pak")),
              "/games/x" + s + ".partial" + s + "data" + s + "maps" + s + "a.pak");
    // The slash at the end of the folder is not doubled.
    EXPECT_EQ(pathToUtf8(finalPathOf("/games/x/", "bin/game")), "/games/x" + s + "bin" + s + "game");
}

TEST(PartialFiles, RemovingTheFolderTakesItsContentAndAcceptsAMissingFolder)
{
    test::TempDir game;
    // The file lies one folder deeper, so the removal must take subfolders too.
    ASSERT_TRUE(writeFileInPlace(partialPathOf(pathToUtf8(game.path()), "a/b.pak"), "x"));
    EXPECT_TRUE(test::await(removePartialFolder(partialFolderOf(pathToUtf8(game.path())))));
    EXPECT_FALSE(std::filesystem::exists(game / ".partial"));
    EXPECT_TRUE(test::await(removePartialFolder(partialFolderOf(pathToUtf8(game.path())))));
}

TEST(PartialFiles, AreCreatedAheadOnlyForFilesMissingFromBothFolders)
{
    test::TempDir game;
    const std::string folder = pathToUtf8(game.path());
    ASSERT_TRUE(writeFileInPlace(finalPathOf(folder, "installed.pak"), "old"));
    ASSERT_TRUE(writeFileInPlace(partialPathOf(folder, "begun.pak"), "first bytes"));

    // One name for each state: in place, begun, new in a subfolder, and new at the top.
    createPartialsTogether(folder, {"installed.pak", "begun.pak", "maps/new.pak", "new.bin"});

    // Tests that there is no length at all, which means no file; an empty file would give 0, as
    // for the new ones below.
    EXPECT_FALSE(fileLength(partialPathOf(folder, "installed.pak"))) << "a file in place may need no transfer";
    EXPECT_EQ(readWholeFile(partialPathOf(folder, "begun.pak")), "first bytes") << "a begun partial is continued";
    EXPECT_EQ(fileLength(partialPathOf(folder, "maps/new.pak")), 0) << "its folder is made too";
    EXPECT_EQ(fileLength(partialPathOf(folder, "new.bin")), 0);
    EXPECT_EQ(readWholeFile(finalPathOf(folder, "installed.pak")), "old");
}

TEST(DiskSpaceCheck, NeedsTheMissingBytesPlusTheMargin)
{
    // 5,000,000,000 bytes in total less 1,000,000,000 present leaves 4,000,000,000; the margin of
    // 256 MiB adds 268,435,456.
    const DiskSpaceNeed need{5'000'000'000, 1'000'000'000, 256LL << 20};
    EXPECT_EQ(bytesNeeded(need), 4'000'000'000 + (256LL << 20));
    // 100 - 500 counts as 0, not -400, so the margin of 10 is still asked for.
    EXPECT_EQ(bytesNeeded({100, 500, 10}), 10) << "more present than needed";
    EXPECT_FALSE(diskSpaceShortfall(std::nullopt, need, "C:")) << "unknown free space skips the check";
    // Exactly the needed amount is enough.
    EXPECT_FALSE(diskSpaceShortfall(bytesNeeded(need), need, "C:"));
    // 1,250,000,000 bytes short is 1.25 GB, counted in units of 1,000,000,000 and shown with one
    // decimal as 1.3.
    EXPECT_EQ(diskSpaceShortfall(bytesNeeded(need) - 1'250'000'000, need, "C:"),
              "Not enough disk space: 1.3 GB more is needed on C:");
}

} // namespace
} // namespace cvn
