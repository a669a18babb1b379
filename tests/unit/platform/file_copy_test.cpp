// Copying a game file from an old folder on Linux: the copy is exact, and a stop asked
// for while it runs ends it within one step, leaving a part of the content behind.
#include "core/files.h"
#include "platform/file_copy.h"
#include "platform/file_ops.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

// Two and a half steps of a copy, each byte telling its place.
std::string contentOfSteps()
{
    std::string content(static_cast<std::size_t>(kCopyStepBytes * 5 / 2), '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + i / 4096) & 0xff);
    return content;
}

// Where the file system shares blocks, the copy is one reflink call and has no steps.
bool sharesBlocks(const test::TempDir& folder)
{
    const int from = ::open((folder / "probe.from").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int to = ::open((folder / "probe.to").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool shared = from >= 0 && to >= 0 && ::write(from, "x", 1) == 1 && ::ioctl(to, FICLONE, from) == 0;
    ::close(from);
    ::close(to);
    return shared;
}

TEST(FileCopy, AStopEndsTheCopyWithinOneStepAndLeavesAPrefixOfTheContent)
{
    test::TempDir folder;
    if (sharesBlocks(folder))
        GTEST_SKIP() << "this file system copies by reflink in one call, without steps";
    const std::string content = contentOfSteps();
    const auto original = folder / "original.pak";
    ASSERT_TRUE(writeFileInPlace(original, content));

    // The copy asks once before it tries a reflink, then before each step.
    struct Case {
        const char* name;
        int answersBeforeStop; // how many times "go on" is answered; -1: never stopped
        bool whole;
        std::int64_t leastCopied;
        std::int64_t mostCopied;
    };
    const auto size = static_cast<std::int64_t>(content.size());
    const Case cases[] = {
        {"stopped before it begins", 0, false, 0, 0},
        {"stopped after the first step", 2, false, 1, kCopyStepBytes},
        {"stopped after the second step", 3, false, kCopyStepBytes + 1, 2 * kCopyStepBytes},
        {"never stopped", -1, true, size, size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto copy = folder / "copy.pak.partial";
        ASSERT_TRUE(writeFileInPlace(copy, "an earlier partial file"));
        int asked = 0;
        const bool whole = copyFileContent(original, copy, [&] { return c.answersBeforeStop >= 0 && asked++ >= c.answersBeforeStop; });

        EXPECT_EQ(whole, c.whole);
        const std::optional<std::string> copied = readWholeFile(copy);
        ASSERT_TRUE(copied);
        EXPECT_GE(static_cast<std::int64_t>(copied->size()), c.leastCopied);
        EXPECT_LE(static_cast<std::int64_t>(copied->size()), c.mostCopied);
        EXPECT_EQ(*copied, content.substr(0, copied->size())) << "the part copied is the start of the content";
        if (c.whole) {
            EXPECT_EQ(copied->size(), content.size());
        } else {
            EXPECT_LT(copied->size(), content.size());
        }
    }
}

TEST(FileCopy, AnEmptyFileIsCopiedAndAMissingOneIsAFileSystemError)
{
    test::TempDir folder;
    ASSERT_TRUE(writeFileInPlace(folder / "empty.cfg", ""));
    ASSERT_TRUE(writeFileInPlace(folder / "copy.cfg", "old"));
    EXPECT_TRUE(copyFileContent(folder / "empty.cfg", folder / "copy.cfg", [] { return false; }));
    EXPECT_EQ(readWholeFile(folder / "copy.cfg"), "");
    EXPECT_THROW((void)copyFileContent(folder / "missing.cfg", folder / "copy.cfg", [] { return false; }),
                 FileSystemError);
}

} // namespace
} // namespace cvn::platform
