/*
 * Checks the store of installed games and the JSON file behind it: reading old and current forms,
 * refusing damaged ones, and writing each change through at once. The fixture gives each test its
 * own data folder and captures the debug lines, so a test can also show that nothing was logged.
 * Tests prepare the file as raw text, load a store, change it and then load a second store or
 * parse the file to see what reached the disk. Two stores on one folder stand for two processes,
 * and their changes have to add up.
 */
#include "core/files.h"
#include "core/json.h"
#include "install/install_store.h"
#include "install/installs_file.h"
#include "debug_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace cvn {
namespace {

class InstallStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return m_data.path() / "installs.json"; }
    void writeFile(const std::string& text) { ASSERT_TRUE(writeFileInPlace(file(), text)); }
    InstallStore load() { return InstallStore::load(m_data.path()); }
    // Parses the file without going through the store, so absent members can be told from empty
    // ones. Both results are dereferenced unchecked: the file must exist and hold valid JSON when
    // this is called.
    Json fileJson() { return *parseJson(*readWholeFile(file())); }

    test::TempDir m_data;
    test::DebugCapture m_debug;
};

TEST_F(InstallStoreTest, LegacyTextValueIsAnInstalledVersionAndIsWrittenBackAsAnObject)
{
    writeFile(R"({"nh":"1.2.0","other":{"version":"2.0","executable":"o.exe"}})");
    InstallStore store = load();
    EXPECT_EQ(store.installedVersion("nh"), "1.2.0");
    EXPECT_EQ(store.executableOf("nh"), "");
    EXPECT_FALSE(store.folderOf("nh"));
    EXPECT_EQ(store.sizeOf("nh"), 0);
    ASSERT_TRUE(store.save());
    // The old text form knows only a version, so the other members get empty values. The folder is
    // unknown and is left out rather than written as null or as an empty text.
    EXPECT_EQ(fileJson()["nh"], Json::parse(R"({"version":"1.2.0","executable":"","bytes":0})"));
}

TEST_F(InstallStoreTest, ReadsEveryMemberAndAcceptsNullsForOptionalOnes)
{
    // Only "version" is required. An empty one is valid and means that a folder was chosen but
    // nothing is installed, so installedVersion() answers as if the game were unknown.
    writeFile(R"({"a":{"version":"1.0","executable":"bin/a.exe","dir":"/games/A","bytes":123,
                       "files":{"a.pak":"ff"},"stamps":{"a.pak":"5:10"}},
                  "b":{"version":"2.0","executable":null,"dir":null,"bytes":null,"files":null,"stamps":null},
                  "c":{"version":""}})");
    const InstallStore store = load();
    EXPECT_EQ(store.installedVersion("a"), "1.0");
    EXPECT_EQ(store.executableOf("a"), "bin/a.exe");
    EXPECT_EQ(store.folderOf("a"), "/games/A");
    EXPECT_EQ(store.sizeOf("a"), 123);
    EXPECT_EQ(store.legacyFiles("a"), (std::map<std::string, std::string>{{"a.pak", "ff"}}));
    EXPECT_EQ(store.legacyStamps("a"), (std::map<std::string, std::string>{{"a.pak", "5:10"}}));
    EXPECT_EQ(store.installedVersion("b"), "2.0");
    EXPECT_FALSE(store.folderOf("b"));
    EXPECT_FALSE(store.installedVersion("c")); // a chosen location, nothing installed
    EXPECT_FALSE(store.installedVersion("missing"));
    EXPECT_TRUE(m_debug.lines().empty());
}

TEST_F(InstallStoreTest, OneBadValueMakesTheWholeFileUnreadable)
{
    // The first text pairs a valid game with a broken one: "good" is lost as well, because no part
    // of a damaged file is used. The others cover a missing version, wrong types, a fraction for
    // the bytes, a list at the top and an object that is never closed.
    const char* bad[] = {
        R"({"good":"1.0","nh":{"version":1}})",
        R"({"nh":{"executable":"x"}})",
        R"({"nh":{"version":"1","bytes":1.5}})",
        R"({"nh":{"version":"1","dir":7}})",
        R"({"nh":{"version":"1","files":{"a":1}}})",
        R"({"nh":{"version":"1","stamps":[]}})",
        R"({"nh":3})",
        R"({"nh":null})",
        R"(["nh"])",
        R"({"nh":"1.0")",
    };
    for (const char* text : bad) {
        writeFile(text);
        // A capture for each text, so that exactly one line can be expected every time.
        test::DebugCapture debug;
        const InstallStore store = load();
        EXPECT_TRUE(store.records().empty()) << text;
        ASSERT_EQ(debug.lines().size(), 1u) << text;
        EXPECT_TRUE(debug.lines()[0].starts_with("installs: unreadable record, starting clean (")) << debug.lines()[0];
        EXPECT_EQ(*readWholeFile(file()), text) << "left alone until the next save";
    }
}

TEST_F(InstallStoreTest, MissingFileGivesAnEmptyStoreSilently)
{
    EXPECT_TRUE(load().records().empty());
    EXPECT_TRUE(m_debug.lines().empty());
}

TEST_F(InstallStoreTest, EveryChangeIsWrittenThrough)
{
    writeFile(R"({"nh":{"version":"1.0","executable":"nh.exe","dir":"/g/nh","bytes":5,"files":{"x":"aa"},"stamps":{"x":"1:2"}}})");
    InstallStore store = load();

    // No save() is called in this test. Each check loads a new store from the disk, so it fails if
    // a change stayed in memory.
    store.clearLegacy("nh");
    EXPECT_EQ(load().find("nh")->files.size(), 0u);
    EXPECT_EQ(load().folderOf("nh"), "/g/nh"); // everything else kept
    EXPECT_FALSE(fileJson()["nh"].contains("files"));

    // The id is not in the store yet; setting its folder creates a record with no version.
    store.setLocation("new", "/g/new");
    EXPECT_EQ(load().folderOf("new"), "/g/new");
    EXPECT_FALSE(load().installedVersion("new"));

    store.recordInstall("new", "3.1", std::string("/g/new"), "new.exe", 99);
    EXPECT_EQ(load().installedVersion("new"), "3.1");
    EXPECT_EQ(load().sizeOf("new"), 99);

    store.remove("nh");
    EXPECT_FALSE(load().find("nh"));
    EXPECT_TRUE(load().find("new"));
}

// The window and `cvn` each read the store at start; a change of either keeps what
// the other wrote since, also when both change it at the same moment.
TEST_F(InstallStoreTest, AChangeKeepsWhatAnotherProcessWroteSince)
{
    writeFile(R"({"a":{"version":"1.0","executable":"a.exe","bytes":1}})");
    InstallStore window = load();
    // Both stores now remember "a" and nothing else. If the window later wrote out its own memory,
    // "a" would come back and "b" would be lost, so a change has to start from the file as it is
    // at that moment.
    InstallStore terminal = load();
    terminal.recordInstall("b", "2.0", std::string("/g/b"), "b.exe", 2);
    terminal.remove("a");
    window.setLocation("c", "/g/c");
    const InstallStore now = load();
    EXPECT_FALSE(now.find("a")) << "removed by the other";
    EXPECT_EQ(now.installedVersion("b"), "2.0");
    EXPECT_EQ(now.folderOf("c"), "/g/c");
    EXPECT_EQ(window.installedVersion("b"), "2.0") << "memory follows the file it changed";

    constexpr int perSide = 40;
    const auto recordMany = [this](const std::string& prefix) {
        InstallStore store = load();
        for (int i = 0; i < perSide; ++i)
            store.recordInstall(prefix + std::to_string(i), "1.0", std::nullopt, "x.exe", i);
    };
    // One side runs on a second thread and the other on this one. Each loads a store of its own,
    // so they meet only at the file.
    std::thread other(recordMany, "t");
    recordMany("w");
    other.join();
    // "b" and "c" are left from above and the prefixes keep the new ids apart: 2 + 2 * 40 = 82
    // records.
    EXPECT_EQ(load().records().size(), 2u + 2 * perSide) << "no change lost between a read and a write";
}

TEST_F(InstallStoreTest, AFailedSaveKeepsMemoryAndSaysSo)
{
    InstallStore store = load();
    // Created after the load, which therefore sees no file and starts empty. The folder blocks the
    // path, so writing the file must fail while the record still enters memory.
    std::filesystem::create_directory(file()); // a folder where the file should be
    store.recordInstall("nh", "1.0", std::nullopt, "nh.exe", 1);
    EXPECT_EQ(store.installedVersion("nh"), "1.0");
    ASSERT_FALSE(m_debug.lines().empty());
    EXPECT_TRUE(m_debug.lines().back().starts_with("installs: save failed ("));
}

TEST(InstallsFile, RoundTripsEveryRecord)
{
    // Three shapes of a record: every member filled, a chosen folder without an install, and an
    // install without a folder. The last must lose its "dir" member in the text and still read
    // back as equal.
    const InstallRecords records = {
        {"a", InstallRecord{"1.0", "a.exe", "/g/a", 10, {{"x", "aa"}}, {{"x", "1:2"}}}},
        {"b", InstallRecord{"", "", "/g/b", 0, {}, {}}},
        {"c", InstallRecord{"2.0", "c.exe", std::nullopt, 0, {}, {}}},
    };
    const auto text = installsFileText(records);
    EXPECT_EQ(parseInstallsFile(text), records);
    EXPECT_FALSE(Json::parse(text)["c"].contains("dir"));
}

} // namespace
} // namespace cvn
