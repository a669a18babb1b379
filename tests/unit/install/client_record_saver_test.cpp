/*
 * Drives the saver with one temporary folder as the game folder and another for the error log,
 * while a manual clock decides how much time has passed. Results are read back from disk: the
 * record file shows which save got through, and the log text shows which failures were reported.
 */
#include "core/files.h"
#include "core/manual_clock.h"
#include "core/paths.h"
#include "install/client_record_file.h"
#include "install/client_record_saver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

class ClientRecordSaverTest : public ::testing::Test {
protected:
    ClientRecord record(const std::string& version) { return ClientRecord{version, "b", 1, {}}; }
    std::string folder() const { return pathToUtf8(m_folder.path()); }
    // A missing or unreadable record comes back as "none", so a comparison fails instead of
    // dereferencing an empty optional.
    std::string savedVersion() const { return readClientRecord(folder()).value_or(ClientRecord{"none"}).version; }
    std::string logText() const { return readWholeFile(m_data.path() / "download_errors.log").value_or(""); }

    ManualClock m_clock;
    ScopedClock m_installed{m_clock};
    test::TempDir m_data;
    test::TempDir m_folder;
    DownloadErrorLog m_log{m_data.path()};
    ClientRecordSaver m_saver{m_log};
};

TEST_F(ClientRecordSaverTest, ThrottledSavesWriteAtMostOncePerTwoSeconds)
{
    EXPECT_TRUE(m_saver.save(folder(), record("1"), true));
    m_clock.advance(1s);
    EXPECT_FALSE(m_saver.save(folder(), record("2"), true));
    EXPECT_EQ(savedVersion(), "1");
    EXPECT_TRUE(m_saver.save(folder(), record("3"), false)); // unthrottled: always
    EXPECT_EQ(savedVersion(), "3");
    // Counted from the unthrottled save of "3", which restarted the two seconds: "1" is already
    // 2999 ms old here, yet the save is still refused.
    m_clock.advance(1999ms);
    EXPECT_FALSE(m_saver.save(folder(), record("4"), true));
    m_clock.advance(1ms);
    EXPECT_TRUE(m_saver.save(folder(), record("5"), true));
    EXPECT_EQ(savedVersion(), "5");
}

TEST_F(ClientRecordSaverTest, AWriteFailureIsLoggedOncePerJob)
{
    // A plain file takes the name of the folder the record goes into, so each write below has to
    // fail.
    ASSERT_TRUE(writeFileInPlace(m_folder.path() / ".corvane", "in the way"));
    const std::string line = "client record: could not write " +
                             joinNative(joinNative(folder(), ".corvane"), "install.json") + "; kept in memory\n";
    auto count = [&] {
        std::size_t n = 0;
        for (std::size_t at = logText().find(line); at != std::string::npos; at = logText().find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_FALSE(m_saver.save(folder(), record("1"), false));
    EXPECT_FALSE(m_saver.save(folder(), record("2"), false));
    EXPECT_EQ(count(), 1u);
    // A new job allows one more log line, although the cause of the failure is unchanged.
    m_saver.startJob();
    EXPECT_FALSE(m_saver.save(folder(), record("3"), false));
    EXPECT_EQ(count(), 2u);
}

} // namespace
} // namespace cvn
