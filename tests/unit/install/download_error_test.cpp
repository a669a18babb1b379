// Which error is which kind of download failure, with Windows' codes and with the
// POSIX codes that mean the same.
#include "install/download_error.h"
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace cvn {
namespace {

// One row of the table: a code, the family it is read in, the message that came with it and the
// kind expected.
struct CodeCase {
    ErrorCodeFamily family;
    int code;
    const char* text;
    DownloadFailure expected;
};

class FileSystemErrorKind : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FileSystemErrorKind, FollowsTheCodeTable)
{
    // The family is passed explicitly, so both tables are checked on whichever platform runs the
    // test.
    const CodeCase& c = GetParam();
    EXPECT_EQ(classifyFileSystemError(c.code, c.text, c.family), c.expected)
        << (c.family == ErrorCodeFamily::windows ? "windows " : "posix ") << c.code << " " << c.text;
}

constexpr auto W = ErrorCodeFamily::windows;
constexpr auto P = ErrorCodeFamily::posix;
using F = DownloadFailure;

// The code is looked up in its own family, and codes without a special meaning end as network. The
// message can still turn such a code into diskFull: Windows code 1 and ENOENT get there through
// "not enough space", in whatever case it is written. Most rows leave the text empty, so that only
// the code can decide.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSystemErrorKind,
    ::testing::Values(CodeCase{W, 112, "", F::diskFull}, CodeCase{W, 39, "", F::diskFull},
                      CodeCase{W, 5, "", F::permission}, CodeCase{W, 19, "", F::permission},
                      CodeCase{W, 225, "", F::permission}, CodeCase{W, 1920, "", F::permission},
                      CodeCase{W, 32, "", F::inUse}, CodeCase{W, 33, "", F::inUse},
                      CodeCase{W, 2, "the system cannot find the file", F::network},
                      CodeCase{W, 1, "There is NOT ENOUGH SPACE on the disk", F::diskFull},
                      CodeCase{P, ENOSPC, "", F::diskFull}, CodeCase{P, EDQUOT, "", F::diskFull},
                      CodeCase{P, EACCES, "", F::permission}, CodeCase{P, EPERM, "", F::permission},
                      CodeCase{P, EROFS, "", F::permission}, CodeCase{P, ETXTBSY, "", F::inUse},
                      CodeCase{P, EBUSY, "", F::inUse}, CodeCase{P, EIO, "", F::network},
                      // Windows' numbers mean something else in errno: 5 is EIO, 32 EPIPE.
                      CodeCase{P, 5, "", F::network}, CodeCase{P, 32, "", F::network},
                      CodeCase{P, ENOENT, "not enough space left", F::diskFull}));

TEST(DownloadErrorKind, OnlyFileSystemErrorsAreMoreThanNetworkProblems)
{
    // The error text puts what was being done before the system's reason, joined by a colon.
    const auto full = std::make_exception_ptr(platform::FileSystemError(ENOSPC, "No space left on device", "cannot write"));
    EXPECT_EQ(classifyError(full), DownloadFailure::diskFull);
    EXPECT_EQ(errorText(full), "cannot write: No space left on device");
    // The same phrase that means diskFull in the table counts for nothing here, because the
    // exception is not a file system error.
    EXPECT_EQ(classifyError(std::make_exception_ptr(std::runtime_error("not enough space"))), DownloadFailure::network);
    // Anything can be thrown, so an exception not derived from std::exception must still get a
    // kind and a text.
    EXPECT_EQ(classifyError(std::make_exception_ptr(42)), DownloadFailure::network);
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), "unknown error");
}

} // namespace
} // namespace cvn
