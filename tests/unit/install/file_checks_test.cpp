// File checks and planning: state rules, record entries, the file stamp through the
// platform layer, the copied-folder verdict, the record check (what is trusted, what
// is hashed, what is kept), the plan without a check, the quick change scan, the
// record's upkeep and rebuild.
#include "core/files.h"
#include "core/manual_clock.h"
#include "core/paths.h"
#include "install/background_checks.h"
#include "install/client_record_file.h"
#include "install/file_checks.h"
#include "install/record_index.h"
#include "install/record_upkeep.h"
#include "install/state_files.h"
#include "platform/file_stamp.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"
#include "unit/selfupdate/offer_signer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using test::sha256HexOf;

TEST(StateFiles, ByExtensionAndByManifest)
{
    // Only the last extension of the last path part counts, in any letter case: "archive.exe.bak"
    // is judged by "bak", and the dot in the folder "bin.v2" gives "settings" no extension. Both
    // slashes separate folders. A name without an extension is a state file.
    const std::pair<const char*, bool> rows[] = {
        {"game.exe", false}, {"data/pack.NPK", false}, {"bin/game.EXE", false}, {"fonts\\a.TtC", false},
        {"config.ini", true}, {"save/profile.json", true}, {"README", true}, {"bin.v2/settings", true},
        {"bin.v2\\settings", true}, {"archive.exe.bak", true},
    };
    for (const auto& [path, state] : rows)
        EXPECT_EQ(isStateByExtension(path), state) << path;

    Manifest manifest;
    // The last value is the state flag, the one before it is force. The flag says state while the
    // extension says content, so the two rules give opposite answers and the test can tell which
    // one was used.
    const ManifestFile dll{"x.dll", 1, "h", {}, {}, false, true};
    EXPECT_FALSE(isStateFile(manifest, dll)); // stateRules 0: by extension
    manifest.stateRules = 1;
    EXPECT_TRUE(isStateFile(manifest, dll)); // stateRules 1: the flag
    // A recorded flag wins over the extension; an entry without one falls back to it. Hence the
    // same "a.ini" is state in the first check and content in the second.
    EXPECT_TRUE(entryIsState(ClientFileEntry{"h", {}, std::nullopt}, "a.ini"));
    EXPECT_FALSE(entryIsState(ClientFileEntry{"h", {}, false}, "a.ini"));
}

TEST(RecordEntries, FindAndPutIgnoreLetterCaseWhenTheExactKeyIsAbsent)
{
    ClientRecord record;
    record.files["Bin/Game.exe"] = {"old", {}, {}};
    record.files["bin/GAME.EXE"] = {"older", {}, {}};
    EXPECT_EQ(findEntry(record, "Bin/Game.exe")->sha256, "old");
    // No key has this exact spelling and two keys match it when case is ignored. Which of them is
    // returned is left open, so the test asks just for a match.
    EXPECT_NE(findEntry(record, "BIN/game.exe"), nullptr);
    EXPECT_EQ(findEntry(record, "bin/other.exe"), nullptr);

    putEntry(record, "Bin/Game.exe", {"exact", {}, {}}); // exact key: the other spelling stays
    EXPECT_EQ(record.files.size(), 2u);
    putEntry(record, "bin/game.exe", {"new", {}, {}}); // new spelling replaces every other
    ASSERT_EQ(record.files.size(), 1u);
    EXPECT_EQ(record.files.begin()->first, "bin/game.exe");
    EXPECT_EQ(record.files.begin()->second.sha256, "new");
}

// RecordIndex is a second way to do the lookup of findEntry, so findEntry serves as the reference
// here. A change to the matching rules of one has to be made in the other too, or the two will
// disagree on some spelling.
TEST(RecordEntries, TheIndexFindsWhatFindEntryFinds)
{
    ClientRecord record;
    for (const char* path : {"Bin/Game.exe", "bin/GAME.EXE", "BIN/game.exe", "a.dll", "Data\\X.npk", "data/x.npk"})
        record.files[path] = {path, {}, {}};
    for (int i = 0; i < 500; ++i) // enough keys for the table to wrap and probe
        record.files["pack" + std::to_string(i) + ".npk"] = {"p", {}, {}};
    RecordIndex index(record.files);
    // The queries cover exact keys, spellings that match through case alone, both slashes, an
    // absent name, the empty path and "Bin/Game.ex", which is a key cut short and must not match
    // on its common start.
    const std::vector<std::string> queries = {"Bin/Game.exe", "bin/GAME.EXE", "bin/game.exe", "A.DLL", "a.dll",
                                              "data\\x.npk", "DATA/X.NPK", "PACK499.NPK", "pack17.npk", "missing",
                                              "", "Bin/Game.ex"};
    for (const std::string& path : queries) {
        SCOPED_TRACE(path);
        const ClientFileEntry* expected = findEntry(record, path);
        const auto position = index.find(path);
        ASSERT_EQ(position.has_value(), expected != nullptr);
        if (position) {
            // Addresses are compared, not contents: the index leads to the entries inside
            // record.files and holds no copies. The map therefore has to outlive the index. With
            // several spellings of one path, this also proves that both lookups choose the same
            // entry.
            EXPECT_EQ(&index.at(*position)->second, expected);
        }
    }
}

TEST(FileStamp, SizeAndTimesThroughThePlatformLayer)
{
    test::TempDir dir;
    ASSERT_TRUE(writeFileInPlace(dir / "a.bin", "12345"));
    const std::string path = pathToUtf8(dir / "a.bin");
    const auto stamp = platform::fileStamp(path);
    ASSERT_TRUE(stamp);
    const auto written = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::file_clock::to_sys(fs::last_write_time(dir / "a.bin")).time_since_epoch())
                             .count();
    // The stamp reads "size:written:created" with times in microseconds. The creation time is cut
    // off at the last colon because the test has no independent way to learn it.
    EXPECT_EQ(stamp->substr(0, stamp->rfind(':')), "5:" + std::to_string(written));

    fs::create_symlink(dir / "a.bin", dir / "link.bin");
    // A link is followed for the size and the write time, but its creation time is given as 0,
    // which the stamp survey treats as unknown.
    EXPECT_EQ(platform::fileStamp(pathToUtf8(dir / "link.bin")), "5:" + std::to_string(written) + ":0");
    EXPECT_FALSE(platform::fileStamp(pathToUtf8(dir.path())));         // a folder
    EXPECT_FALSE(platform::fileStamp(pathToUtf8(dir / "missing.bin"))); // nothing there

    // The input counts ticks of 100 ns, ten to a microsecond, and the large constant maps to zero.
    // 123456789 ticks are 12345678.9 and become 12345678; 15 ticks before zero are -1.5 and become
    // -1, so the fraction is dropped toward zero on both sides.
    EXPECT_EQ(platform::microsFromFileTime(116444736000000000ull + 123456789), 12345678);
    EXPECT_EQ(platform::microsFromFileTime(116444736000000000ull - 15), -1);
}

TEST(FileStamp, LongDrivePathsGetTheExtendedLengthPrefix)
{
    const auto drivePath = [](std::size_t length) { return "C:/" + std::string(length - 3, 'a'); };
    // 259 characters is the longest drive path left as it is. From 260 on the prefix is added and
    // the slashes become backslashes as well, since Windows does not convert them in a path with
    // this prefix.
    EXPECT_EQ(platform::stampQueryPath(drivePath(259)), drivePath(259));
    const std::string long260 = platform::stampQueryPath(drivePath(260));
    EXPECT_EQ(long260, "\\\\?\\C:\\" + std::string(257, 'a'));
    const std::string relative(300, 'b');
    EXPECT_EQ(platform::stampQueryPath(relative), relative); // only drive paths
}

TEST(FileStamp, TheFolderReaderGivesWhatFileStampGives)
{
    test::TempDir dir;
    for (const char* path : {"a.bin", "sub/b.bin", "sub/deeper/c.bin", "other/d.bin"})
        ASSERT_TRUE(writeFileInPlace(dir / path, path));
    fs::create_symlink(dir / "a.bin", dir / "link.bin");
    // One link stands for a file and one for a folder, so the reader meets a link both as the last
    // name and on the way to it.
    fs::create_symlink(dir / "sub", dir / "sublink");
    const std::string folder = pathToUtf8(dir.path());
    // One reader serves all the paths below, so whatever it keeps about the folder it last visited
    // must not leak into the next answer. The list therefore mixes in folders, missing names, the
    // empty path and "sub/b.bin/x", which uses a file as a folder, and then asks for "sub/b.bin"
    // again.
    platform::FolderStampReader reader(folder);
    // Folders alternate, so the reader moves between them and back.
    for (const char* path : {"sub/b.bin", "a.bin", "sub/deeper/c.bin", "sub\\b.bin", "other/d.bin", "link.bin",
                             "sublink/b.bin", "sub", "sub/", "missing/x.bin", "sub/missing.bin", "sub/b.bin/x", "",
                             "sub/b.bin"}) {
        SCOPED_TRACE(path);
        const auto read = reader.read(path);
        // fileStamp on the joined path is the reference, for failures too: where it gives nothing,
        // the reader has to give nothing.
        const auto expected = platform::fileStamp(fullPathOf(folder, path));
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (read) {
            EXPECT_EQ(read->view(), *expected);
        }
    }
    EXPECT_TRUE(reader.read("sub/deeper/c.bin")) << "a missing folder does not spoil the next";
}

// Stamps given by the test: "size:written:created".
class FakeStamps {
public:
    void set(const std::string& fullPath, std::optional<std::string> stamp) { m_stamps[fullPath] = std::move(stamp); }
    StampReader reader() const
    {
        // The lambda owns a copy of the map. It stays valid after the FakeStamps object is gone,
        // and several threads can read it at once, but a set() made after reader() does not reach
        // it. A path that was never set reads like a vanished file.
        return [stamps = m_stamps](const std::string& fullPath) -> std::optional<std::string> {
            const auto it = stamps.find(fullPath);
            return it == stamps.end() ? std::nullopt : it->second;
        };
    }

private:
    std::map<std::string, std::optional<std::string>> m_stamps;
};

// A folder looks copied when strictly more than half of the compared entries have another creation
// time: 3 of 5 is enough, 2 of 4 is not. Vanished files enlarge the total without counting as
// changed, so 2 changed and 3 vanished make 2 of 5. Without them it would be 2 of 2 and the
// verdict would flip.
TEST(StampSurvey, AFolderLooksCopiedWhenMostCreationTimesChanged)
{
    struct Row {
        const char* name;
        int changedCreation;
        int sameCreation;
        int vanished;
        bool copied;
    };
    const Row rows[] = {
        {"3 of 5", 3, 2, 0, true},
        {"2 of 4", 2, 2, 0, false},
        {"vanished files count as compared", 2, 0, 3, false},
        {"nothing comparable", 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientRecord record;
        FakeStamps stamps;
        int n = 0;
        const auto add = [&](const char* recorded, std::optional<std::string> current) {
            const std::string path = "f" + std::to_string(n++) + ".dat";
            record.files[path] = {"h", std::string(recorded), {}};
            stamps.set(fullPathOf("/game", path), std::move(current));
        };
        for (int i = 0; i < row.changedCreation; ++i)
            add("1:2:3", "1:2:4");
        for (int i = 0; i < row.sameCreation; ++i)
            add("1:2:3", "1:2:3");
        for (int i = 0; i < row.vanished; ++i)
            add("1:2:3", std::nullopt);
        // These two entries go into every row to show that an unknown creation time stays out of
        // the vote. If they counted as changed, "2 of 4" would become 4 of 6 and "nothing
        // comparable" 2 of 2, and both would look copied.
        add("1:2:0", "1:5:9");   // creation time unknown when recorded: not compared
        add("1:2:3", "1:2:0");   // unknown now: not compared
        const StampSurvey survey = stampSurvey(record, "/game", stamps.reader());
        EXPECT_EQ(survey.looksCopied, row.copied);
        // The list of changed files is wider than the vote: it also takes vanished files and the
        // two entries with an unknown creation time, because their stamps differ as a whole. The
        // third row gives 2 + 3 + 2 = 7.
        EXPECT_EQ(survey.changed.size(), static_cast<std::size_t>(row.changedCreation + row.vanished + 2));
    }
}

TEST(StampSurvey, ReadingOnTwoThreadsChangesNothing)
{
    // Long enough to be split; a mix of unchanged, changed, vanished and copied-looking
    // entries on both sides of the split.
    ClientRecord record;
    FakeStamps stamps;
    for (int i = 0; i < 3 * static_cast<int>(kStampsPerThread); ++i) {
        const std::string path = "dir" + std::to_string(i % 37) + "/f" + std::to_string(i) + ".npk";
        // Every 17th entry has no recorded stamp, so the survey also meets entries that have
        // nothing to compare with.
        record.files[path] = {"h", i % 17 ? std::optional<std::string>("1:2:3") : std::nullopt, {}};
        std::optional<std::string> current = "1:2:3";
        if (i % 7 == 0)
            current = "1:9:3";
        if (i % 11 == 0)
            current = std::nullopt;
        // The later rules override the earlier ones, so the kinds overlap on purpose: 33 is
        // divisible by 11 and 3 and ends up with a new creation time instead of vanishing. For 3
        // the result happens to be "1:2:3", which is unchanged, and for 0 the creation time is
        // unknown.
        if (i % 3 == 0)
            current = "1:2:" + std::to_string(i);
        stamps.set(fullPathOf("/game", path), current);
    }
    // The last argument is the number of threads. The run on one thread is the reference, and it
    // must find some changes, or the comparisons below would hold for empty results.
    const StampSurvey one = stampSurvey(record, "/game", stamps.reader(), 1);
    const StampSurvey two = stampSurvey(record, "/game", stamps.reader(), 2);
    EXPECT_GT(one.changed.size(), 0u);
    EXPECT_EQ(two.changed, one.changed);
    EXPECT_EQ(two.current, one.current);
    EXPECT_EQ(two.looksCopied, one.looksCopied);
    // There is one current stamp for each changed entry, vanished files included.
    ASSERT_EQ(one.current.size(), one.changed.size());
}

// A game folder on disk with a record and a manifest built from rows.
class RecordCheckTest : public ::testing::Test {
protected:
    std::string folder() const { return pathToUtf8(m_dir.path()); }
    std::string full(const std::string& path) const { return fullPathOf(folder(), path); }

    // Writes content at path and lists it in the manifest with manifestContent's hash.
    ManifestFile& addFile(const std::string& path, const std::string& content, const std::string& manifestContent)
    {
        // When the two contents differ, the file on disk is not what the manifest asks for. A test
        // can thus tell whether the check read the file or relied on the record.
        writeFileInPlace(pathFromUtf8(full(path)), content);
        manifest.files.push_back({path, static_cast<std::int64_t>(manifestContent.size()), sha256HexOf(manifestContent)});
        // The reference points into manifest.files and is good only until the next file is added,
        // which may move the vector's storage. Callers set a flag through it at once.
        return manifest.files.back();
    }
    void record(const std::string& path, const std::string& sha256, std::optional<std::string> stamp,
                std::optional<bool> state = std::nullopt)
    {
        clientRecord.files[path] = {sha256, std::move(stamp), state};
    }
    std::optional<std::string> stampOf(const std::string& path) const { return platform::fileStamp(full(path)); }
    bool downloads(const PlanResult& plan, const std::string& path) const
    {
        return std::find(plan.toDownload.begin(), plan.toDownload.end(), path) != plan.toDownload.end();
    }

    test::TempDir m_dir;
    Manifest manifest;
    // The values are the version, the build, the state rules and the files. Rules 0 match a fresh
    // manifest, so the tests here judge state files by extension unless they say otherwise.
    ClientRecord clientRecord{"1", "b", 0, {}};
};

TEST_F(RecordCheckTest, TrustsUnchangedStampsHashesTheRestAndKeepsStateFiles)
{
    // Recorded and unchanged: judged by the recorded hash alone (the content on disk is
    // deliberately something else, so a hash would tell).
    addFile("same.dll", "vX", "v2");
    record("same.dll", sha256HexOf("v2"), stampOf("same.dll"));
    addFile("stale.dll", "v2", "v2");
    // The reverse case: the content on disk is already right, but the matching stamp makes the
    // check believe the recorded "v1", so the file is downloaded all the same.
    record("stale.dll", sha256HexOf("v1"), stampOf("stale.dll"));
    // Stamp changed or no entry: hashed.
    addFile("touched.dll", "v2", "v2");
    // The stamp has the right size and wrong times. It must not match the real one, so that the
    // file is hashed and passes on its content.
    record("touched.dll", sha256HexOf("v2"), "2:1:1");
    addFile("new.pak.exe", "v2", "v2");
    addFile("corrupt.exe", "vX", "v2");
    addFile("wrong-size.exe", "longer", "v2");
    // Recorded as a state file earlier: not trusted, hashed.
    addFile("was-state.dll", "v2", "v2");
    record("was-state.dll", sha256HexOf("v2"), stampOf("was-state.dll"), true);
    // State files: kept whatever their content, unless missing or forced and changed.
    addFile("config.ini", "player's own", "shipped");
    manifest.files.push_back({"missing.ini", 3, sha256HexOf("abc")});
    // Force compares the recorded hash with the manifest, not the content on disk. Both forced
    // files hold "player's own"; the one recorded as "older" is replaced, and the one recorded as
    // "shipped" is kept because the build brings nothing new for it.
    addFile("forced.ini", "player's own", "shipped").force = true;
    record("forced.ini", sha256HexOf("older"), stampOf("forced.ini"));
    addFile("forced-same.ini", "player's own", "shipped").force = true;
    record("forced-same.ini", sha256HexOf("shipped"), stampOf("forced-same.ini"));
    manifest.files.push_back({"absent.exe", 2, sha256HexOf("v2")});

    const PlanResult plan = checkRecord(manifest, clientRecord, folder());
    // The downloads come in manifest order, which is the order in which the files were added
    // above.
    EXPECT_EQ(plan.toDownload, (std::vector<std::string>{"stale.dll", "corrupt.exe", "wrong-size.exe", "missing.ini",
                                                          "forced.ini", "absent.exe"}));
    for (const char* path : {"same.dll", "touched.dll", "new.pak.exe", "was-state.dll"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(plan.verified.contains(path));
        // Verified entries are ready to go into the record: they carry the manifest's hash, the
        // current stamp and a definite state flag. For "was-state.dll" this turns the recorded
        // true into false, so that next time its stamp can be trusted.
        EXPECT_EQ(plan.verified.at(path), (ClientFileEntry{sha256HexOf("v2"), stampOf(path), false}));
    }
    EXPECT_EQ(plan.keep, (std::set<std::string>{"config.ini", "forced-same.ini"}));
    // A kept state file is entered with the shipped hash although the player's content differs.
    // That hash tells which shipped version the file belongs to, and a later forced update is
    // compared with it.
    EXPECT_EQ(plan.verified.at("config.ini"), (ClientFileEntry{sha256HexOf("shipped"), stampOf("config.ini"), true}));

    // Without a record every content file is hashed, and state files are still kept.
    const PlanResult unrecorded = checkRecord(manifest, std::nullopt, folder(), {{}, 1});
    // With nothing recorded the answers for these two are swapped: "same.dll" holds "vX" and fails
    // its hash, while "stale.dll" holds the wanted "v2" and passes. A forced state file without an
    // entry counts as changed, so it is not kept.
    EXPECT_TRUE(downloads(unrecorded, "same.dll"));
    EXPECT_FALSE(downloads(unrecorded, "stale.dll"));
    EXPECT_FALSE(unrecorded.keep.contains("forced.ini"));
}

TEST_F(RecordCheckTest, EntriesAreFoundIgnoringCaseAndARepeatedPathKeepsItsVerifiedEntry)
{
    ASSERT_TRUE(writeFileInPlace(pathFromUtf8(full("Data/A.npk")), "v2"));
    manifest.files.push_back({"Data/A.npk", 2, sha256HexOf("v2")});
    record("data/a.npk", sha256HexOf("v2"), stampOf("Data/A.npk")); // another spelling, trusted
    addFile("dup.dll", "vX", "v2");
    record("dup.dll", sha256HexOf("v2"), stampOf("dup.dll"));
    // The recorded "v2" satisfies the first listing and fails the second, so the path ends up both
    // verified and in the download list. The second result must not erase the entry made by the
    // first.
    manifest.files.push_back({"dup.dll", 2, sha256HexOf("v3")}); // listed again, another hash
    record("gone.dll", sha256HexOf("v1"), "1:2:3");              // no longer in the build

    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        RecordCheckOptions options;
        options.stampThreads = threads;
        const PlanResult plan = checkRecord(manifest, clientRecord, folder(), options);
        EXPECT_EQ(plan.toDownload, std::vector<std::string>{"dup.dll"});
        // The verified entry is stored under the manifest's spelling, not the recorded one, and
        // "gone.dll" appears in neither result because the check walks the manifest.
        EXPECT_EQ(plan.verified,
                  (std::map<std::string, ClientFileEntry>{
                      {"Data/A.npk", {sha256HexOf("v2"), stampOf("Data/A.npk"), false}},
                      {"dup.dll", {sha256HexOf("v2"), stampOf("dup.dll"), false}}}));
    }
}

TEST_F(RecordCheckTest, LargeFilesAreTrustedWithoutAStampOnlyFrom256MiB)
{
    // Sparse files: the content is zeros, the manifest claims another hash, so a file
    // that gets hashed fails and one accepted unhashed passes.
    const std::string claimed = sha256HexOf("not zeros");
    // 268435456 is exactly 256 << 20, so "edge.npk" shows that the limit itself is included. At
    // 200 MiB the file is hashed, and its zeros do not match the claimed hash.
    for (const auto& [path, size] : {std::pair<std::string, std::int64_t>{"big.npk", 300ll << 20},
                                     {"medium.npk", 200ll << 20}, {"edge.npk", 268435456}}) {
        std::ofstream(pathFromUtf8(full(path))).close();
        fs::resize_file(pathFromUtf8(full(path)), static_cast<std::uintmax_t>(size));
        manifest.files.push_back({path, size, claimed});
        record(path, claimed, std::nullopt);
    }
    const PlanResult plan = checkRecord(manifest, clientRecord, folder());
    EXPECT_TRUE(plan.verified.contains("big.npk"));
    EXPECT_TRUE(plan.verified.contains("edge.npk"));
    EXPECT_EQ(plan.toDownload, std::vector<std::string>{"medium.npk"});
}

TEST_F(RecordCheckTest, ACopiedFolderTrustsLargeRecordedFilesWhoseStampsChanged)
{
    const std::string claimed = sha256HexOf("not zeros");
    FakeStamps stamps;
    for (const auto& [path, size] : {std::pair<std::string, std::int64_t>{"big.npk", 300ll << 20},
                                     {"small.npk", 4}}) {
        std::ofstream(pathFromUtf8(full(path))).close();
        fs::resize_file(pathFromUtf8(full(path)), static_cast<std::uintmax_t>(size));
        manifest.files.push_back({path, size, claimed});
        record(path, claimed, std::to_string(size) + ":10:20");
        // Both files keep their size but get a new creation time, 20 becoming 21. That is 2
        // changed of 2 compared, so the folder looks copied. The changed stamp is then forgiven
        // for the file above the size limit, while the one of 4 bytes is still hashed.
        stamps.set(full(path), std::to_string(size) + ":11:21"); // copied: new times everywhere
    }
    const PlanResult plan = checkRecord(manifest, clientRecord, folder(), {stamps.reader(), 2});
    EXPECT_TRUE(plan.verified.contains("big.npk"));
    EXPECT_EQ(plan.toDownload, std::vector<std::string>{"small.npk"}); // hashed: zeros
}

TEST_F(RecordCheckTest, AFileThatCannotBeOpenedFailsTheWholeCheck)
{
    addFile("fine.exe", "v2", "v2");
    // Stamped with the right size, but its name leads nowhere by the time it is hashed:
    // opening it fails as it does for a file the launcher may not read.
    manifest.files.push_back({"locked.exe", 2, sha256HexOf("v2")});
    fs::create_symlink(m_dir.path() / "gone", pathFromUtf8(full("locked.exe")));
    FakeStamps stamps;
    stamps.set(full("fine.exe"), stampOf("fine.exe"));
    // The stamp has to give the manifest's size of 2. A missing stamp or another size could settle
    // the file as a download before anything tries to open it.
    stamps.set(full("locked.exe"), "2:10:20");
    try {
        // Without a record both files have to be hashed. A file that cannot be read must surface
        // as an error: listing it for download would hide the real cause and fetch a file that may
        // be intact.
        checkRecord(manifest, std::nullopt, folder(), {stamps.reader()});
        ADD_FAILURE() << "the check passed";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open"), std::string::npos) << error.what();
    }
}

TEST_F(RecordCheckTest, PlanWithoutACheckKeepsStateFilesUnlessForcedAndChanged)
{
    // None of these files exists on disk, so the answer comes from the manifest and the record
    // alone. "b.ini" is forced and recorded with another hash, "c.ini" is forced but has the same
    // hash and stays, and "E.cfg" is forced with no entry, which counts as changed.
    manifest.files = {{"a.ini", 1, "h1"}, {"b.ini", 1, "h2", {}, {}, true}, {"c.ini", 1, "h3", {}, {}, true},
                      {"d.exe", 1, "h4"}, {"E.cfg", 1, "h5", {}, {}, true}};
    record("c.ini", "h3", std::nullopt);
    record("b.ini", "other", std::nullopt);
    EXPECT_EQ(keepSetWithoutCheck(manifest, clientRecord), (std::set<std::string>{"a.ini", "c.ini"}));
    // Without a record "c.ini" loses the proof that it is unchanged, so only the state file that
    // is not forced remains.
    EXPECT_EQ(keepSetWithoutCheck(manifest, std::nullopt), (std::set<std::string>{"a.ini"}));
}

TEST_F(RecordCheckTest, ChangeScanSplitsChangedStateFilesFromFilesToHash)
{
    addFile("game.exe", "v2", "v2");
    addFile("settings.ini", "mine", "mine");
    addFile("unchanged.exe", "v2", "v2");
    record("game.exe", "h", "0:0:0");
    record("settings.ini", "h", "0:0:0");
    record("unchanged.exe", "h", stampOf("unchanged.exe"));
    record("gone.ini", "h", "0:0:0");
    const ChangeScan scan = scanChangesNow(clientRecord, folder());
    // "gone.ini" is a state file by its extension, but it has no current stamp to store, so it
    // goes to the files to hash. "unchanged.exe" is in neither result.
    EXPECT_EQ(scan.toHash, (std::vector<std::string>{"game.exe", "gone.ini"}));
    // A player may edit a state file freely, so a changed one needs just its new stamp and no
    // hash.
    EXPECT_EQ(scan.freshStamps, (std::map<std::string, std::string>{{"settings.ini", *stampOf("settings.ini")}}));

    const auto background = test::runTask(scanChanges(clientRecord, folder()));
    ASSERT_TRUE(background.value) << background.errorText();
    EXPECT_EQ(background.value->toHash, scan.toHash);
}

TEST_F(RecordCheckTest, RebuildKeepsEntriesOfTheNewBuildOnly)
{
    record("Bin/Game.exe", "h1", "1:2:3", false);
    record("old.dll", "h2", "1:2:3");
    record("save.dat", "h3", std::nullopt);
    FetchedManifest fetched{"bytes", "build-2", {}, "sig"};
    fetched.manifest.version = "2.0";
    fetched.manifest.stateRules = 1;
    fetched.manifest.files = {{"bin/game.exe", 1, "h1"}, {"save.dat", 1, "h3", {}, {}, false, true},
                              {"new.exe", 1, "h4"}};
    rebuildRecord(clientRecord, fetched);
    // "Bin/Game.exe" is found ignoring case and moves to the manifest's spelling with its hash and
    // stamp intact. "save.dat" takes its state flag from the manifest, as rules 1 demand.
    // "new.exe" gets no entry, because nothing has yet shown that it is on disk.
    EXPECT_EQ(clientRecord, (ClientRecord{"2.0", "build-2", 1,
                                          {{"bin/game.exe", {"h1", "1:2:3", false}}, {"save.dat", {"h3", {}, true}}}}));
}

class RecordUpkeepTest : public RecordCheckTest {
protected:
    std::string logText() const { return readWholeFile(m_data.path() / "download_errors.log").value_or(""); }

    // The order of these members matters: the clock is in place before the log and the saver are
    // built, the log needs its folder and the saver needs the log. They are destroyed in reverse,
    // so none outlives what it was built on.
    ManualClock m_clock;
    ScopedClock m_installed{m_clock};
    test::TempDir m_data;
    DownloadErrorLog m_log{m_data.path()};
    ClientRecordSaver m_saver{m_log};
    CheckProgress m_progress;
    std::vector<double> m_seen; // fractions at each notification (-1: no check running)
};

TEST_F(RecordUpkeepTest, RecordFileSkipsPlannedFilesAndStampsTheRest)
{
    addFile("a.exe", "v2", "v2");
    addFile("b.ini", "v2", "v2");
    record("a.exe", sha256HexOf("v2"), "planned");
    // The stamp "planned" is no real stamp. If recordFile read the file again for a path that the
    // check already verified, the text would be replaced and the test would notice.
    const std::map<std::string, ClientFileEntry> verified{{"a.exe", {sha256HexOf("v2"), "planned", false}}};
    recordFile(clientRecord, verified, manifest, folder(), "a.exe", sha256HexOf("v2"), m_saver);
    EXPECT_EQ(clientRecord.files.at("a.exe").stamp, std::optional<std::string>("planned"));
    recordFile(clientRecord, verified, manifest, folder(), "b.ini", sha256HexOf("v2"), m_saver);
    // A file outside the verified set gets the given hash, a stamp read from disk now, and a state
    // flag taken from the manifest's rules, here true because of the extension.
    EXPECT_EQ(clientRecord.files.at("b.ini"), (ClientFileEntry{sha256HexOf("v2"), stampOf("b.ini"), true}));
    EXPECT_EQ(readClientRecord(folder()), clientRecord); // saved (the first save is never throttled)
}

TEST_F(RecordUpkeepTest, OneTimeCheckHashesFormerStateFilesAndReportsProgress)
{
    addFile("a.dll", "aaaa", "aaaa");
    addFile("b.dll", "bb", "bb");
    addFile("c.dll", "cc", "cc");
    // A candidate is a file recorded as state that the manifest now treats as content. Its
    // recorded hash may describe a shipped version instead of what is on disk, so it has to be
    // hashed again.
    record("a.dll", "old", std::nullopt, true);
    record("b.dll", "old", std::nullopt); // a .dll without a flag: content, not a candidate
    record("c.dll", "old", std::nullopt, true);
    m_progress.notify = [this] { m_seen.push_back(m_progress.token ? m_progress.fraction : -1); };
    const auto outcome = test::runTask(
        oneTimeCheck(OneTimeCheckContext{"g1", folder(), clientRecord, m_saver, m_log, m_progress, {}}, manifest));
    ASSERT_TRUE(outcome.value) << outcome.errorText();
    EXPECT_TRUE(*outcome.value);
    // Progress is weighted by bytes: the candidates hold 4 + 2 = 6, so the first file brings it to
    // 4/6. Counting "b.dll" would make the total 8. The last notification comes after the token is
    // cleared, so a listener sees the check end.
    EXPECT_EQ(m_seen, (std::vector<double>{0.0, 4.0 / 6.0, 1.0, -1}));
    EXPECT_EQ(clientRecord.files.at("a.dll"), (ClientFileEntry{sha256HexOf("aaaa"), stampOf("a.dll"), false}));
    EXPECT_EQ(clientRecord.files.at("b.dll").sha256, "old");
    // Two entries change while the test leaves the manual clock standing, and the saved record
    // must hold both of them at the end.
    EXPECT_EQ(readClientRecord(folder()), clientRecord);
}

TEST_F(RecordUpkeepTest, OneTimeCheckStopsWhenToldAndLeavesProgressAloneWithoutCandidates)
{
    addFile("a.dll", "aaaa", "aaaa");
    m_progress.notify = [this] { m_seen.push_back(m_progress.token ? m_progress.fraction : -1); };
    const auto none = test::runTask(
        oneTimeCheck(OneTimeCheckContext{"g1", folder(), clientRecord, m_saver, m_log, m_progress, {}}, manifest));
    // The fallback is the opposite of the expected answer, so a task that failed and left no value
    // cannot pass as success. The same holds for the stopped run below.
    EXPECT_TRUE(none.value.value_or(false));
    EXPECT_TRUE(m_seen.empty());

    record("a.dll", "old", std::nullopt, true);
    // The last member of the context is asked whether to go on; false stops the check before
    // "a.dll" is hashed. Progress has started by then, so it still has to be cleared, and the
    // entry keeps its old hash.
    const auto stopped = test::runTask(oneTimeCheck(
        OneTimeCheckContext{"g1", folder(), clientRecord, m_saver, m_log, m_progress, [] { return false; }}, manifest));
    EXPECT_FALSE(stopped.value.value_or(true));
    EXPECT_EQ(m_seen, (std::vector<double>{0.0, -1}));
    EXPECT_EQ(clientRecord.files.at("a.dll").sha256, "old");
}

} // namespace
} // namespace cvn
