// The lock a read-modify-write of a shared file holds: two handles (two threads here,
// as two processes would) never both hold it, so no increment of a counter kept in a
// file is lost.
#include "core/files.h"
#include "platform/file_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace cvn::platform {
namespace {

TEST(FileLock, TwoHandlesIncrementingOneFileLoseNoIncrement)
{
    test::TempDir folder;
    const auto counter = folder / "counter";
    const auto lockFile = folder / "counter.lock";
    ASSERT_TRUE(writeFileInPlace(counter, "0"));
    constexpr int kEach = 300;
    auto increment = [&] {
        for (int i = 0; i < kEach; ++i) {
            const FileLock held = FileLock::waitFor(lockFile);
            ASSERT_TRUE(held.held());
            const int value = std::stoi(readWholeFile(counter).value_or("0"));
            ASSERT_TRUE(writeFileInPlace(counter, std::to_string(value + 1)));
        }
    };
    std::thread first(increment);
    std::thread second(increment);
    first.join();
    second.join();
    EXPECT_EQ(readWholeFile(counter), std::to_string(2 * kEach));
}

TEST(FileLock, ReleasedOrMovedTheLockPassesOnAndAFileThatCannotBeOpenedIsNotHeld)
{
    test::TempDir folder;
    FileLock first = FileLock::waitFor(folder / "queue.lock");
    ASSERT_TRUE(first.held());
    FileLock moved = std::move(first);
    EXPECT_FALSE(first.held()); // NOLINT(bugprone-use-after-move): a moved lock is empty
    EXPECT_TRUE(moved.held());
    moved.release();
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(FileLock::waitFor(folder / "queue.lock").held()) << "a released lock can be taken again";

    std::string error;
    const FileLock none = FileLock::waitFor(folder / "missing" / "queue.lock", &error);
    EXPECT_FALSE(none.held());
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace cvn::platform
