// The install engine's file operations on the real file system: positioned writes,
// lengths, durable replacement, and failures that carry the system's code.
#include "core/files.h"
#include "platform/drive_name.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace cvn::platform {
namespace {

TEST(FileOps, WritesLandAtTheirOffsetsInAnyOrderWithoutTruncating)
{
    test::TempDir folder;
    const auto path = folder / "partial";
    ASSERT_TRUE(writeFileInPlace(path, "0123456789"));
    {
        // Opening must keep the ten bytes already there. The first write then gives "01234567XY",
        // the earlier offset gives "01ab4567XY", and resizing to 14 adds four zero bytes. The
        // block ends the file's life before the content is read back.
        WritableFile file(path);
        EXPECT_EQ(file.size(), 10);
        file.writeAt(8, "XY");
        file.writeAt(2, "ab");
        file.resize(14);
        file.syncData();
        file.close();
    }
    EXPECT_EQ(readWholeFile(path), std::string("01ab4567XY") + std::string(4, '\0'));
}

TEST(FileOps, ReplacingDurablyLeavesOnlyTheNewContent)
{
    test::TempDir folder;
    const auto path = folder / "journal";
    // The first text is longer on purpose: writing "second" over it in place would leave its tail
    // behind.
    replaceFileDurably(path, "first, longer content");
    replaceFileDurably(path, "second");
    EXPECT_EQ(readWholeFile(path), "second");
    EXPECT_FALSE(std::filesystem::exists(folder / "journal.tmp"));
}

TEST(FileOps, FailuresCarryTheSystemsCode)
{
    test::TempDir folder;
    try {
        // The parent folder is missing, so the constructor itself must throw. The error keeps the
        // errno value, and its message is the failed action followed by the system's text.
        WritableFile file(folder / "missing" / "x");
        FAIL() << "opened a file in a missing folder";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ENOENT);
        EXPECT_EQ(std::string(error.what()), "cannot open for writing: " + error.systemText());
    }
    // Removing a file that is not there counts as done, but renaming one is a failure.
    EXPECT_NO_THROW(removeFile(folder / "missing-file"));
    EXPECT_THROW(renameFile(folder / "missing-file", folder / "y"), FileSystemError);
}

TEST(FileOps, MakeExecutableAddsExecuteWhereReadIsAllowed)
{
    test::TempDir folder;
    const auto path = folder / "game";
    ASSERT_TRUE(writeFileInPlace(path, "#!/bin/sh\n"));
    ::chmod(path.c_str(), 0640);
    // Each read bit brings its execute bit: 0640 has read for owner and group, so it becomes 0750
    // and others still get nothing.
    makeExecutable(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST(DriveName, IsTheMountPointOfTheFoldersFileSystem)
{
    test::TempDir folder;
    // The folder has not been made yet, so the name must come from an existing folder above it.
    const std::string name = driveName((folder / "not" / "yet" / "made").string());
    const std::string absolute = std::filesystem::absolute(folder.path()).string();
    ASSERT_FALSE(name.empty());
    // rfind with position 0 matches only at the start, which makes this a prefix test.
    EXPECT_EQ(absolute.rfind(name, 0), 0u) << name << " is not above " << absolute;
    struct stat inside {}, mount {}, above {};
    ASSERT_EQ(::stat(absolute.c_str(), &inside), 0);
    ASSERT_EQ(::stat(name.c_str(), &mount), 0);
    EXPECT_EQ(inside.st_dev, mount.st_dev);
    // A mount point shares its device number with what lies inside but not with its parent. The
    // root has no parent to compare, so it is left out.
    if (name != "/") {
        ASSERT_EQ(::stat(std::filesystem::path(name).parent_path().c_str(), &above), 0);
        EXPECT_NE(above.st_dev, mount.st_dev);
    }
}

} // namespace
} // namespace cvn::platform
