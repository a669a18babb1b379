// The install engine's file operations on Windows: a durable replace leaves the old or
// the new content, a rename over a file a game holds open fails with the system's
// reason and keeps the old file, and writes land at their offsets.
#include "platform/file_ops.h"

#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

// Runs the file operations against real files in a temporary folder and reads the result back,
// covering both the outcome and what must stay untouched. Failures are expected as
// FileSystemError, thrown directly by a rename or an open, but handed back per file as exception
// pointers by the joint flush. The failure tests also check that no file was lost or created on
// the way.
TEST(WindowsFileOps, ReplaceDurablyPutsTheNewContentInPlaceAndLeavesNoTemporaryFile)
{
    test::WineTempDir dir;
    const auto path = dir / L"settings.json";
    test::writeFile(path, "old content that is longer than the new");
    test::writeFile(dir / L"settings.json.tmp", "left over by a crash, longer than the new content");
    replaceFileDurably(path, "new");
    EXPECT_EQ(test::readFile(path), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / L"settings.json.tmp"));
}

TEST(WindowsFileOps, RenamingOverAFileHeldOpenFailsWithTheReasonAndKeepsTheOldFile)
{
    test::WineTempDir dir;
    const auto target = dir / L"game.exe";
    const auto partial = dir / L"game.exe.partial";
    test::writeFile(target, "running game");
    test::writeFile(partial, "new build");
    // A running game holds its executable without letting it be replaced.
    const HANDLE running = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    try {
        renameFile(partial, target);
        ADD_FAILURE() << "the rename went through";
    } catch (const FileSystemError& error) {
        // Either code is accepted as the system's reason for refusing to replace an open file.
        EXPECT_TRUE(error.code() == ERROR_SHARING_VIOLATION || error.code() == ERROR_ACCESS_DENIED) << error.code();
        EXPECT_FALSE(error.systemText().empty());
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(std::string(error.what()).rfind("cannot rename: ", 0), 0u) << error.what();
    }
    ::CloseHandle(running);
    EXPECT_EQ(test::readFile(target), "running game");
    EXPECT_EQ(test::readFile(partial), "new build");
}

TEST(WindowsFileOps, PositionedWritesAndLengthPastFourGigabytesOfOffset)
{
    test::WineTempDir dir;
    const auto path = dir / L"block.partial";
    {
        WritableFile file(path);
        // The later part is written first, so a writer that ignored offsets and appended would
        // give "56781234". Cutting the 8 bytes to 6 then leaves "123456".
        file.writeAt(4, "5678");
        file.writeAt(0, "1234");
        EXPECT_EQ(file.size(), 8);
        file.resize(6);
        file.syncData();
        file.close();
    }
    EXPECT_EQ(test::readFile(path), "123456");

    WritableFile sparse(path, WritableFile::Opening::existingOnly);
    // This is 4294967306, which cut to 32 bits would be 10. The size check below would then see 11
    // instead of 4294967307. The shift is done on a 64-bit value because it would overflow an int.
    const std::int64_t past4GiB = (std::int64_t{1} << 32) + 10;
    sparse.resize(past4GiB + 1);
    sparse.writeAt(past4GiB, "z");
    EXPECT_EQ(sparse.size(), past4GiB + 1);
    sparse.resize(0);
}

TEST(WindowsFileOps, OpeningAMissingFileThatMustExistFails)
{
    test::WineTempDir dir;
    try {
        WritableFile file(dir / L"gone.partial", WritableFile::Opening::existingOnly);
        ADD_FAILURE() << "a missing file was opened";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ERROR_FILE_NOT_FOUND);
        // The error must also tell a failed open of an existing file from a failed creation.
        EXPECT_FALSE(error.creating());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / L"gone.partial"));
}

TEST(WindowsFileOps, FlushingTogetherReportsAMissingFileAndFlushesTheOthers)
{
    test::WineTempDir dir;
    test::writeFile(dir / L"a.pak", "a");
    // Results come back in the order of the paths, and an empty pointer means that file was
    // flushed. The missing file must not stop a.pak from being handled.
    const auto errors = flushFilesTogether({dir / L"a.pak", dir / L"missing.pak"});
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_FALSE(errors[0]);
    ASSERT_TRUE(errors[1]);
    EXPECT_THROW(std::rethrow_exception(errors[1]), FileSystemError);
    EXPECT_FALSE(std::filesystem::exists(dir / L"missing.pak")) << "never created empty";
}

} // namespace
} // namespace cvn::platform
