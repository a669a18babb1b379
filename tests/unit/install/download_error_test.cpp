// Which error is which kind of download failure, with Windows' codes and with the
// POSIX codes that mean the same, and whether the file operations say they were
// creating (a name not found is then a folder that cannot be there).
#include "install/download_error.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace cvn {
namespace {

struct CodeCase {
    ErrorCodeFamily family;
    int code;
    const char* text;
    bool creating; // the failing call was making a folder or file
    DownloadFailure expected;
};

class FileSystemErrorKind : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FileSystemErrorKind, FollowsTheCodeTable)
{
    const CodeCase& c = GetParam();
    EXPECT_EQ(classifyFileSystemError(c.code, c.text, c.creating, c.family), c.expected)
        << (c.family == ErrorCodeFamily::windows ? "windows " : "posix ") << c.code << " " << c.text
        << (c.creating ? " (creating)" : "");
}

constexpr auto W = ErrorCodeFamily::windows;
constexpr auto P = ErrorCodeFamily::posix;
constexpr bool kCreating = true;
constexpr bool kUsing = false;
using F = DownloadFailure;

INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemErrorKind,
    ::testing::Values(CodeCase{W, 112, "", kUsing, F::diskFull}, CodeCase{W, 39, "", kUsing, F::diskFull},
                      CodeCase{W, 32, "", kUsing, F::inUse}, CodeCase{W, 33, "", kUsing, F::inUse},
                      CodeCase{W, 1, "There is NOT ENOUGH SPACE on the disk", kUsing, F::diskFull},
                      // A game folder the launcher cannot make or write in: access denied,
                      // write-protected, drive not ready, a name refused, a bad path, a file
                      // where a folder goes, a name too long, a file too large, an antivirus,
                      // not a folder, no access.
                      CodeCase{W, 5, "", kUsing, F::permission}, CodeCase{W, 19, "", kUsing, F::permission},
                      CodeCase{W, 21, "", kUsing, F::permission}, CodeCase{W, 123, "", kCreating, F::permission},
                      CodeCase{W, 161, "", kCreating, F::permission}, CodeCase{W, 183, "", kCreating, F::permission},
                      CodeCase{W, 206, "", kCreating, F::permission}, CodeCase{W, 223, "", kUsing, F::permission},
                      CodeCase{W, 225, "", kUsing, F::permission}, CodeCase{W, 267, "", kCreating, F::permission},
                      CodeCase{W, 1920, "", kUsing, F::permission},
                      // Not found: a folder that cannot be there while creating; a file that
                      // went meanwhile otherwise (the next attempt makes it again).
                      CodeCase{W, 2, "", kCreating, F::permission}, CodeCase{W, 3, "", kCreating, F::permission},
                      CodeCase{W, 2, "the system cannot find the file", kUsing, F::network},
                      CodeCase{W, 3, "", kUsing, F::network},
                      // A code the table does not know stays a network problem.
                      CodeCase{W, 1117, "", kCreating, F::network},
                      CodeCase{P, ENOSPC, "", kUsing, F::diskFull}, CodeCase{P, EDQUOT, "", kUsing, F::diskFull},
                      CodeCase{P, ETXTBSY, "", kUsing, F::inUse}, CodeCase{P, EBUSY, "", kUsing, F::inUse},
                      CodeCase{P, EACCES, "", kUsing, F::permission}, CodeCase{P, EPERM, "", kUsing, F::permission},
                      CodeCase{P, EROFS, "", kUsing, F::permission}, CodeCase{P, ENOTDIR, "", kCreating, F::permission},
                      CodeCase{P, EISDIR, "", kUsing, F::permission}, CodeCase{P, EEXIST, "", kCreating, F::permission},
                      CodeCase{P, ELOOP, "", kUsing, F::permission},
                      CodeCase{P, ENAMETOOLONG, "", kCreating, F::permission},
                      CodeCase{P, EINVAL, "", kCreating, F::permission}, CodeCase{P, EILSEQ, "", kCreating, F::permission},
                      CodeCase{P, EFBIG, "", kUsing, F::permission},
                      CodeCase{P, ENOENT, "", kCreating, F::permission}, CodeCase{P, ENOENT, "", kUsing, F::network},
                      CodeCase{P, EIO, "", kUsing, F::network},
                      // Windows' numbers mean something else in errno: 5 is EIO, 32 EPIPE.
                      CodeCase{P, 5, "", kUsing, F::network}, CodeCase{P, 32, "", kUsing, F::network},
                      CodeCase{P, ENOENT, "not enough space left", kUsing, F::diskFull}),
    // Each case named by its code, so a failure reads "windows_5_using" and not bytes.
    [](const ::testing::TestParamInfo<CodeCase>& info) {
        const CodeCase& c = info.param;
        return std::string(c.family == W ? "windows_" : "posix_") + std::to_string(c.code) +
               (c.creating ? "_creating" : "_using") + "_" + std::to_string(info.index);
    });

TEST(DownloadErrorKind, OnlyFileSystemErrorsAreMoreThanNetworkProblems)
{
    const auto full = std::make_exception_ptr(platform::FileSystemError(ENOSPC, "No space left on device", "cannot write"));
    EXPECT_EQ(classifyError(full), DownloadFailure::diskFull);
    EXPECT_EQ(errorText(full), "cannot write: No space left on device");
    EXPECT_EQ(classifyError(std::make_exception_ptr(std::runtime_error("not enough space"))), DownloadFailure::network);
    EXPECT_EQ(classifyError(std::make_exception_ptr(42)), DownloadFailure::network);
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), "unknown error");
    // The same code from anything but the file operations (a socket, a name lookup)
    // stays a network problem.
    EXPECT_EQ(classifyError(std::make_exception_ptr(std::system_error(ENOENT, std::generic_category()))),
              DownloadFailure::network);
    EXPECT_EQ(classifyError(std::make_exception_ptr(std::system_error(EACCES, std::generic_category()))),
              DownloadFailure::network);
}

TEST(DownloadErrorKind, AMissingNameIsAFolderProblemOnlyWhileCreating)
{
    using platform::FileSystemError;
    EXPECT_EQ(classifyError(std::make_exception_ptr(
                  FileSystemError(ENOENT, "No such file or directory", "cannot create the folder", true))),
              DownloadFailure::permission);
    EXPECT_EQ(classifyError(std::make_exception_ptr(
                  FileSystemError(ENOENT, "No such file or directory", "cannot open for writing"))),
              DownloadFailure::network);
}

// The file operations say when they were creating: a folder that cannot be made, and a
// file in a folder that is not there, are; opening a file that must already exist is not.
TEST(DownloadErrorKind, TheFileOperationsTellCreatingFromUsing)
{
    test::TempDir dir;
    const std::filesystem::path aFile = dir.path() / "a file";
    platform::WritableFile(aFile).close();
    const auto kindOf = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (...) {
            return std::optional<DownloadFailure>(classifyError(std::current_exception()));
        }
        return std::optional<DownloadFailure>();
    };
    EXPECT_EQ(kindOf([&] { platform::createFolders(aFile / "game"); }), DownloadFailure::permission);
    EXPECT_EQ(kindOf([&] { platform::WritableFile(dir.path() / "gone" / "x.pak"); }), DownloadFailure::permission);
    EXPECT_EQ(kindOf([&] { platform::WritableFile(dir.path() / "x.pak", platform::WritableFile::Opening::existingOnly); }),
              DownloadFailure::network);
}

} // namespace
} // namespace cvn
