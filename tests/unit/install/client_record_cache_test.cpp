/*
 * Looks up a game's client record and checks where it comes from: the cache, the record file in
 * the game's folder, or the older hashes and stamps in installs.json, which are moved into a
 * record on first use. Each test lays out the files first and then usually calls lookUp(), which
 * passes the store, root, log and a stamping function to clientRecordFor(). installLegacy()
 * replaces the store, so it has to come before the look-up. Several tests load the store again
 * from disk to tell a saved change from one made only in memory.
 */
#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"
#include "install/client_record_cache.h"
#include "install/client_record_file.h"
#include "install/game_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// 2021-01-01T00:00:00.123456Z in microseconds since 1970.
constexpr std::int64_t kLegacyMicros = 1609459200123456;

// Keeps the launcher's data and the game folders in two separate temporary folders. m_log is built
// from m_data's path, so m_data has to be declared before it.
class ClientRecordCacheTest : public ::testing::Test {
protected:
    ClientRecordCacheTest()
    {
        m_game.id = "nh";
        m_game.title = "Night Harbor";
        m_store = InstallStore::load(pathToUtf8(m_data.path()));
    }

    // Worked out anew on each call, because the answer depends on the store, which installLegacy()
    // replaces.
    std::string folder() const { return gameFolder(m_game, m_store, root()); }
    std::string root() const { return pathToUtf8(m_root.path()); }

    // A file of the game with the legacy modification time.
    void putFile(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = pathFromUtf8(joinNative(folder(), toNativeSeparators(relative)));
        ASSERT_TRUE(writeFileInPlace(path, bytes));
        // Set after the write, which would otherwise leave the current time on the file. The value
        // counts from 1970, so it goes through the system clock's time before it becomes a file
        // time.
        fs::last_write_time(path, file_clock::from_sys(sys_time<microseconds>(microseconds(kLegacyMicros))));
    }

    // Writes installs.json directly, with the file hashes and stamps inside the game's entry, and
    // then loads the store again so that it knows them.
    void installLegacy(std::map<std::string, std::string> files, std::map<std::string, std::string> stamps)
    {
        ASSERT_TRUE(writeFileInPlace(m_data.path() / "installs.json",
                                     dumpCompact(Json{{"nh", {{"version", "1.4"}, {"executable", "nh.exe"},
                                                              {"bytes", 10}, {"files", files}, {"stamps", stamps}}}})));
        m_store = InstallStore::load(pathToUtf8(m_data.path()));
    }

    ClientRecord* lookUp()
    {
        // The stamping function answers "fresh-" and the file name, so a new stamp cannot be
        // confused with a legacy one. It uses the last path component only: sub/deep.pak gets
        // "fresh-deep.pak".
        ClientRecordSources sources{m_store, root(), m_log, [this](const fs::path& path) {
                                        m_stamped.push_back(pathToUtf8(path.filename()));
                                        return std::optional<std::string>("fresh-" + pathToUtf8(path.filename()));
                                    }};
        return clientRecordFor(m_cache, m_game, folder(), sources);
    }

    std::string logText() const { return readWholeFile(m_data.path() / "download_errors.log").value_or(""); }

    test::TempDir m_data;
    test::TempDir m_root;
    GameRecord m_game;
    InstallStore m_store;
    DownloadErrorLog m_log{m_data.path()};
    ClientRecordCache m_cache;
    std::vector<std::string> m_stamped;
};

TEST_F(ClientRecordCacheTest, MigrationKeepsHashesAndOnlyStampsThatStillHold)
{
    // A legacy stamp is the size in bytes and the modification time in microseconds, here
    // "5:1609459200123456". It fits a file written by putFile() with five bytes.
    const std::string stamp5 = "5:" + std::to_string(kLegacyMicros);
    installLegacy({{"same.pak", "h1"}, {"grown.pak", "h2"}, {"touched.pak", "h3"}, {"nostamp.pak", "h4"},
                   {"gone.pak", "h5"}, {"sub/deep.pak", "h6"}},
                  {{"same.pak", stamp5}, {"grown.pak", stamp5}, {"touched.pak", stamp5}, {"gone.pak", stamp5},
                   {"sub/deep.pak", stamp5}});
    putFile("same.pak", "12345");
    putFile("grown.pak", "123456"); // size changed
    putFile("touched.pak", "12345");
    // Same size, but one microsecond later, so the time alone makes the stamp fail.
    fs::last_write_time(pathFromUtf8(joinNative(folder(), "touched.pak")),
                        file_clock::from_sys(sys_time<microseconds>(microseconds(kLegacyMicros + 1))));
    putFile("nostamp.pak", "12345");
    putFile("sub/deep.pak", "12345");

    const ClientRecord* record = lookUp();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->version, "1.4");
    EXPECT_EQ(record->buildId, "");
    EXPECT_FALSE(record->stateRules);
    ASSERT_EQ(record->files.size(), 6u);
    const auto entry = [&](const char* path) { return record->files.at(path); };
    // A file whose legacy stamp still holds gets a new stamp. The others keep their hash without
    // one, even the file that no longer exists, so no hash is lost in the move.
    EXPECT_EQ(entry("same.pak"), (ClientFileEntry{"h1", "fresh-same.pak", std::nullopt}));
    EXPECT_EQ(entry("sub/deep.pak"), (ClientFileEntry{"h6", "fresh-deep.pak", std::nullopt}));
    EXPECT_EQ(entry("grown.pak"), (ClientFileEntry{"h2", std::nullopt, std::nullopt}));
    EXPECT_EQ(entry("touched.pak"), (ClientFileEntry{"h3", std::nullopt, std::nullopt}));
    EXPECT_EQ(entry("nostamp.pak"), (ClientFileEntry{"h4", std::nullopt, std::nullopt}));
    EXPECT_EQ(entry("gone.pak"), (ClientFileEntry{"h5", std::nullopt, std::nullopt}));

    EXPECT_EQ(readClientRecord(folder()), *record); // moved to the folder
    // Loaded again from disk, to show that the maps were emptied in installs.json itself and not
    // just in m_store.
    EXPECT_TRUE(InstallStore::load(pathToUtf8(m_data.path())).legacyFiles("nh").empty());
    EXPECT_TRUE(InstallStore::load(pathToUtf8(m_data.path())).legacyStamps("nh").empty());
    EXPECT_EQ(logText(), "");
}

TEST_F(ClientRecordCacheTest, ARecordOnDiskEmptiesTheLegacyMaps)
{
    installLegacy({{"a.pak", "old"}}, {});
    // The hash differs from the legacy one, so the result shows which source was used: the record
    // on disk wins and nothing is merged into it.
    const ClientRecord onDisk{"1.4", "b1", 1, {{"a.pak", ClientFileEntry{"new", "1:2:3", false}}}};
    ASSERT_TRUE(writeClientRecord(folder(), onDisk));
    const ClientRecord* record = lookUp();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(*record, onDisk);
    EXPECT_TRUE(m_store.legacyFiles("nh").empty());
    EXPECT_TRUE(InstallStore::load(pathToUtf8(m_data.path())).legacyFiles("nh").empty());
}

TEST_F(ClientRecordCacheTest, AFolderInstallsJsonDoesNotDescribeIsNotMigrated)
{
    installLegacy({{"a.pak", "old"}}, {});
    // Built by hand, since lookUp() always passes the game's own folder. The legacy hashes must
    // stay in the store, as they describe a different folder from the one asked about.
    ClientRecordSources sources{m_store, root(), m_log, {}};
    test::TempDir elsewhere;
    EXPECT_EQ(clientRecordFor(m_cache, m_game, pathToUtf8(elsewhere.path()), sources), nullptr);
    EXPECT_FALSE(m_store.legacyFiles("nh").empty());
}

TEST_F(ClientRecordCacheTest, NoRecordAndNoLegacyHashesIsNone)
{
    // The game counts as installed, but there is neither a record file nor a legacy hash to build
    // a record from.
    m_store.recordInstall("nh", "1.4", std::nullopt, "nh.exe", 1);
    EXPECT_EQ(lookUp(), nullptr);
}

TEST_F(ClientRecordCacheTest, AnUnwritableFolderKeepsTheMigratedRecordInMemory)
{
    installLegacy({{"a.pak", "h1"}}, {});
    // A plain file takes the name of the folder that install.json belongs in, so writing the
    // record fails.
    ASSERT_TRUE(writeFileInPlace(pathFromUtf8(joinNative(folder(), ".corvane")), "in the way"));
    const ClientRecord* record = lookUp();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->files.at("a.pak").sha256, "h1");
    EXPECT_FALSE(m_store.legacyFiles("nh").empty()) << "still the only copy on disk";
    // The search starts at the bracket that closes the log line's prefix, so the changing part
    // before it does not matter.
    EXPECT_NE(logText().find("] client record: could not write " + joinNative(joinNative(folder(), ".corvane"), "install.json") +
                             " (moving the record out of installs.json); using it from memory\n"),
              std::string::npos)
        << logText();
    // The same pointer means the same cached object: the failed write did not cause a second
    // migration.
    EXPECT_EQ(lookUp(), record) << "later look-ups use the cached record";
}

TEST_F(ClientRecordCacheTest, CachesByFolderIgnoringCase)
{
    m_store.recordInstall("nh", "1.4", std::nullopt, "nh.exe", 1);
    ASSERT_TRUE(writeClientRecord(folder(), ClientRecord{"1.4", "b1", 1, {}}));
    ClientRecord* first = lookUp();
    ASSERT_NE(first, nullptr);
    first->buildId = "changed in memory";
    // With the record gone from disk, only the cache can still answer.
    fs::remove_all(pathFromUtf8(joinNative(folder(), ".corvane")));
    EXPECT_EQ(lookUp(), first);
    // The folder in lower case finds the same entry, so one folder spelled in two ways does not
    // get two records.
    EXPECT_EQ(m_cache.find(asciiLower(folder())), first);
    m_cache.erase(folder());
    // After the erase nothing is left in memory, on disk or in the legacy maps. The pointer in
    // first must not be used from here on.
    EXPECT_EQ(lookUp(), nullptr);
}

} // namespace
} // namespace cvn
