// A file taken from a moved game's old folder: copied into its partial file and hashed,
// with a stop looked at between the steps of the copy and of the hash, so that a pause
// or cancel does not wait for a large file's copy and hash to end.
#include "core/files.h"
#include "install/source_copy.h"
#include "net/sha256_stream.h"
#include "platform/file_copy.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn::test {
namespace {

TEST(SourceCopy, AStopDuringTheCopyOrTheHashEndsItWithAPartOfTheFileAndNoDigest)
{
    TempDir old;
    TempDir game;
    std::string content(static_cast<std::size_t>(platform::kCopyStepBytes * 5 / 2), '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 13 + i / 1000) & 0xff);
    const auto source = old / "data.pak";
    ASSERT_TRUE(writeFileInPlace(source, content));
    Sha256Stream expected;
    expected.add(content);
    const std::string sha256 = expected.finishHex();

    struct Case {
        const char* name;
        int answersBeforeStop; // -1: never stopped
        bool stopped;
        bool digest;
    };
    // The copy asks a few times (once per step of 8 MiB), the hash once per piece it reads.
    const Case cases[] = {
        {"stopped before the copy", 0, true, false},
        {"stopped while copying", 2, true, false},
        {"stopped while hashing the copy", 20, true, false},
        {"never stopped", -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto partial = game / ".partial" / "data" / "data.pak";
        int asked = 0;
        const SourceCopy copy =
            copyAndHash(source, partial, [&] { return c.answersBeforeStop >= 0 && asked++ >= c.answersBeforeStop; });

        EXPECT_EQ(copy.stopped, c.stopped);
        EXPECT_EQ(copy.digest.has_value(), c.digest);
        if (c.digest) {
            EXPECT_EQ(copy.digest, sha256);
        }
        if (c.answersBeforeStop > 0) {
            EXPECT_GE(asked, c.answersBeforeStop) << "the stop was never asked about as often";
        }
        const std::string left = readWholeFile(partial).value_or("<missing>");
        EXPECT_EQ(left, content.substr(0, left.size())) << "the partial file holds the start of the content";
    }
}

TEST(SourceCopy, AnOldFileThatCannotBeReadIsNoCopyAndNoStop)
{
    TempDir old;
    TempDir game;
    const SourceCopy copy = copyAndHash(old / "missing.pak", game / ".partial" / "missing.pak", [] { return false; });
    EXPECT_FALSE(copy.stopped);
    EXPECT_FALSE(copy.digest);
}

} // namespace
} // namespace cvn::test
