/*
 * Checks that requests to turn autostart on or off end in the right desktop entry and are applied
 * one after another. A test calls request() and then awaits settled() before it looks at any
 * result, since the work may still be running until then. One test writes the real XDG entry, one
 * passes in its own apply function to watch the calls, and one checks only the entry's text.
 */
#include "app/autostart_sync.h"
#include "core/files.h"
#include "platform/autostart.h"
#include "platform/process.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// Counts by extension in the whole autostart directory, so a second entry left under another name
// would show up too. No path or no directory counts as 0.
std::size_t autostartEntries()
{
    const auto file = platform::xdgAutostartFile();
    if (!file || !fs::exists(file->parent_path()))
        return 0;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(file->parent_path()))
        count += entry.path().extension() == ".desktop";
    return count;
}

TEST(AutostartSync, TogglingTwiceLeavesOneEntryOrNone)
{
    AutostartSync sync;
    const bool sequence[] = {true, false, true, false};
    const std::size_t expected[] = {1, 0, 1, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        sync.request(sequence[i]);
        test::await(sync.settled());
        EXPECT_EQ(autostartEntries(), expected[i]) << "step " << i;
    }
    sync.request(true);
    test::await(sync.settled());
    const std::string entry = readWholeFile(*platform::xdgAutostartFile()).value_or("");
    EXPECT_NE(entry.find("Exec=\"" + platform::currentExecutablePath().string() + "\""), std::string::npos) << entry;
}

TEST(AutostartSync, ABurstOfRequestsEndsWithTheLastValueAppliedOneAtATime)
{
    std::atomic<int> concurrent{0};
    std::atomic<int> worst{0};
    std::vector<bool> applied;
    std::mutex appliedMutex;
    AutostartSync sync([&](bool enabled) {
        worst = std::max(worst.load(), ++concurrent);
        // The pause keeps each call open long enough for an overlapping one to raise the counter
        // to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        {
            std::lock_guard lock(appliedMutex);
            applied.push_back(enabled);
        }
        --concurrent;
        return std::string();
    });
    sync.request(true);
    sync.request(false);
    sync.request(true);
    sync.request(false);
    test::await(sync.settled());
    EXPECT_EQ(worst.load(), 1) << "never two changes at once";
    ASSERT_FALSE(applied.empty());
    EXPECT_FALSE(applied.back()) << "the last request wins";
    // If the first true is already running when the other three arrive, they merge into one false,
    // giving {true, false}; a single {false} is fine too.
    EXPECT_LE(applied.size(), 2u) << "requests made while one runs collapse into one";
}

TEST(XdgAutostartEntry, QuotesThePathForTheExecLine)
{
    const std::string entry = platform::xdgAutostartEntry("/opt/Halvora Games/cvn \"launcher\"$HOME%");
    // Two layers of escaping: the Exec quoting puts a backslash before a quote or dollar sign, and
    // the desktop file's string rules double that backslash. A percent sign is doubled because a
    // single one starts a field code.
    EXPECT_NE(entry.find(R"(Exec="/opt/Halvora Games/cvn \\"launcher\\"\\$HOME%%")"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
}

} // namespace
} // namespace cvn
