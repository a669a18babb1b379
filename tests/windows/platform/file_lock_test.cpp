// The lock a read-modify-write of a shared file holds, on Windows: two handles (two
// threads here, as two processes would) never both hold it, so no increment of a
// counter kept in a file is lost.
#include "platform/file_lock.h"

#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace cvn::platform {
namespace {

TEST(WindowsFileLock, TwoHandlesIncrementingOneFileLoseNoIncrement)
{
    test::WineTempDir dir;
    const auto counter = dir / L"counter";
    const auto lockFile = dir / L"counter.lock";
    test::writeFile(counter, "0");
    constexpr int kEach = 100;
    auto increment = [&] {
        for (int i = 0; i < kEach; ++i) {
            const FileLock held = FileLock::waitFor(lockFile);
            ASSERT_TRUE(held.held());
            const int value = std::stoi(test::readFile(counter));
            test::writeFile(counter, std::to_string(value + 1));
        }
    };
    std::thread first(increment);
    std::thread second(increment);
    first.join();
    second.join();
    EXPECT_EQ(test::readFile(counter), std::to_string(2 * kEach));
}

TEST(WindowsFileLock, AFileThatCannotBeOpenedIsNotHeld)
{
    test::WineTempDir dir;
    std::string error;
    const FileLock none = FileLock::waitFor(dir / L"missing" / L"queue.lock", &error);
    EXPECT_FALSE(none.held());
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace cvn::platform
