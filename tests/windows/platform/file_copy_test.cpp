// Copying a file from a game's old folder on Windows: the copy holds the content, and
// is a plain file even when the original is read-only, so that it can be flushed,
// placed and later copied over like any downloaded file.
#include "platform/file_copy.h"
#include "platform/file_ops.h"

#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

bool readOnly(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

TEST(WindowsFileCopy, AReadOnlyOriginalGivesAWritableCopyThatCanBeCopiedOverAgain)
{
    test::WineTempDir dir;
    const auto original = dir / L"data.pak";
    const auto copy = dir / L"data.pak.partial";
    test::writeFile(original, "game data");
    ASSERT_TRUE(::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_READONLY));

    ASSERT_TRUE(copyFileContent(original, copy, [] { return false; }));
    EXPECT_EQ(test::readFile(copy), "game data");
    EXPECT_FALSE(readOnly(copy));
    const HANDLE writable = ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writable, INVALID_HANDLE_VALUE) << "the copy cannot be opened to be flushed";
    if (writable != INVALID_HANDLE_VALUE)
        ::CloseHandle(writable);

    // A copy left read-only by an earlier run is replaced too.
    ASSERT_TRUE(::SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(copyFileContent(original, copy, [] { return false; }));
    EXPECT_FALSE(readOnly(copy));
    EXPECT_TRUE(readOnly(original)) << "the old folder is only read";
    ::SetFileAttributesW(original.c_str(), FILE_ATTRIBUTE_NORMAL); // so the folder can go
}

// CopyFileExW asks its progress routine after each piece; a stop cancels the copy and
// the system deletes what it had made, so nothing half copied can be taken for a copy.
TEST(WindowsFileCopy, AStopEndsTheCopyBeforeItsEnd)
{
    test::WineTempDir dir;
    const auto original = dir / L"large.pak";
    const auto copy = dir / L"large.pak.partial";
    const std::string content(32 << 20, 'g');
    test::writeFile(original, content);

    struct Case {
        const char* name;
        int answersBeforeStop;
    };
    for (const Case c : {Case{"stopped before it begins", 0}, Case{"stopped after the first piece", 1}}) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const bool whole = copyFileContent(original, copy, [&] { return asked++ >= c.answersBeforeStop; });
        if (whole && asked == 1)
            GTEST_SKIP() << "wine's CopyFileExW never calls its progress routine; this case runs on Windows";
        EXPECT_FALSE(whole);
        if (::GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
            EXPECT_LT(test::readFile(copy).size(), content.size()) << "a stopped copy was left whole";
        }
    }
}

TEST(WindowsFileCopy, AMissingOriginalIsAFileSystemErrorWithTheSystemsCode)
{
    test::WineTempDir dir;
    try {
        (void)copyFileContent(dir / L"missing.pak", dir / L"copy.pak", [] { return false; });
        ADD_FAILURE() << "the copy went through";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code(), ERROR_FILE_NOT_FOUND);
    }
}

} // namespace
} // namespace cvn::platform
