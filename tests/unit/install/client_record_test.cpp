/*
 * Checks the client record from its JSON text up to the file in the game folder. The parsing tests
 * fix which texts count as a record and that writing and parsing are inverse to each other; the
 * lookup test covers finding a file's entry by path. The file tests then go through the same text
 * form on disk, where a text the parser refuses has to look the same to the caller as having no
 * record at all.
 */
#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"
#include "install/client_record.h"
#include "install/client_record_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(ClientRecordParse, AcceptsOnlyWellTypedRecords)
{
    struct Case {
        const char* what;
        const char* text;
        bool accepted;
    };
    // A refused row departs from an acceptable record in one respect, so a failure points at one
    // rule. Optional members may be absent or null, but a present one needs its exact type: "true"
    // is no boolean and 1.0 is no integer. One bad entry refuses the whole record; it is not
    // dropped while the others are kept.
    const Case cases[] = {
        {"full", R"({"version":"1","buildId":"b","stateRules":2,"files":{"a":{"sha256":"ff","stamp":"1:2:3","state":false}}})", true},
        {"nulls for optional members", R"({"version":"1","buildId":"b","stateRules":null,"files":{"a":{"sha256":"ff","stamp":null,"state":null}}})", true},
        {"no files yet", R"({"version":"","buildId":"","files":{}})", true},
        {"state as text", R"({"version":"1","buildId":"b","files":{"a":{"sha256":"ff","state":"true"}}})", false},
        {"stamp as number", R"({"version":"1","buildId":"b","files":{"a":{"sha256":"ff","stamp":12}}})", false},
        {"sha256 missing", R"({"version":"1","buildId":"b","files":{"a":{"stamp":"1:2:3"}}})", false},
        {"sha256 null", R"({"version":"1","buildId":"b","files":{"a":{"sha256":null}}})", false},
        {"entry not an object", R"({"version":"1","buildId":"b","files":{"a":"ff"}})", false},
        {"one bad entry among good ones", R"({"version":"1","buildId":"b","files":{"a":{"sha256":"ff"},"b":{"sha256":1}}})", false},
        {"files an array", R"({"version":"1","buildId":"b","files":[]})", false},
        {"files missing", R"({"version":"1","buildId":"b"})", false},
        {"version missing", R"({"buildId":"b","files":{}})", false},
        {"buildId null", R"({"version":"1","buildId":null,"files":{}})", false},
        {"stateRules real", R"({"version":"1","buildId":"b","stateRules":1.0,"files":{}})", false},
        {"not an object", R"([])", false},
        {"not JSON", R"({"version":"1")", false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseClientRecord(c.text).has_value(), c.accepted) << c.what;
}

TEST(ClientRecordParse, RoundTripsAndLeavesOutAbsentMembers)
{
    // The three entries cover both optional members set, only the state set, and neither set.
    const ClientRecord record{"1.2", "abc", 3,
                              {{"Data/a.pak", ClientFileEntry{"ff", "1:2:3", false}},
                               {"save.cfg", ClientFileEntry{"ee", std::nullopt, true}},
                               {"b.bin", ClientFileEntry{"dd", std::nullopt, std::nullopt}}}};
    const std::string text = clientRecordText(record);
    EXPECT_EQ(parseClientRecord(text), record);
    const Json json = Json::parse(text);
    // Equality after the round trip can't show this, because a member written as null would also
    // parse back as absent. The JSON itself has to be inspected.
    EXPECT_FALSE(json["files"]["b.bin"].contains("stamp"));
    EXPECT_FALSE(json["files"]["b.bin"].contains("state"));
    EXPECT_FALSE(Json::parse(clientRecordText(ClientRecord{"1", "b", std::nullopt, {}})).contains("stateRules"));
}

TEST(ClientRecordParse, ALargeRecordReadsBackEqual)
{
    ClientRecord record{"7", "build", 1, {}};
    // The number in the path keeps all 20000 keys distinct. Multiples of 3 have no stamp and
    // multiples of 5 no state, so 15 has neither, while 4 gets stamp "1:2:4" and state true.
    for (int i = 0; i < 20000; ++i)
        record.files.emplace("dir" + std::to_string(i % 97) + "/asset" + std::to_string(i) + ".npk",
                             ClientFileEntry{std::to_string(i), i % 3 ? std::optional<std::string>("1:2:" + std::to_string(i))
                                                                      : std::nullopt,
                                             i % 5 ? std::optional<bool>(i % 2 == 0) : std::nullopt});
    EXPECT_EQ(parseClientRecord(clientRecordText(record)), record);
}

TEST(ClientRecordParse, RepeatedMembersKeepTheLastOne)
{
    // The "files" inside "extra" is a decoy at a deeper level and must not be taken for the
    // record's own. The second top-level "files" replaces the first entirely, so "old" is gone,
    // and within it the second "a" turns 11 into 33.
    const auto record = parseClientRecord(
        R"({"version":"1","buildId":"b","extra":{"files":{"x":1}},)"
        R"("files":{"old":{"sha256":"00"}},"files":{"a":{"sha256":"11"},"b":{"sha256":"22"},"a":{"sha256":"33"}}})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->files, (std::map<std::string, ClientFileEntry>{{"a", ClientFileEntry{"33", {}, {}}},
                                                                     {"b", ClientFileEntry{"22", {}, {}}}}));
    EXPECT_FALSE(parseClientRecord(R"({"version":"1","buildId":"b","files":{},"files":[]})"))
        << "the last \"files\" decides its type";
}

TEST(ClientRecordEntries, AreFoundByExactPathThenIgnoringCase)
{
    // Two keys differ only in case, so a lookup that ignored case from the start would return the
    // same entry for both. "OTHER.BIN" has no exact match and reaches "Other.bin" through the
    // second step.
    const ClientRecord record{"1", "b", std::nullopt,
                              {{"Data/A.pak", ClientFileEntry{"upper", {}, {}}},
                               {"data/a.pak", ClientFileEntry{"lower", {}, {}}},
                               {"Other.bin", ClientFileEntry{"other", {}, {}}}}};
    EXPECT_EQ(findEntry(record, "Data/A.pak")->sha256, "upper");
    EXPECT_EQ(findEntry(record, "data/a.pak")->sha256, "lower");
    EXPECT_EQ(findEntry(record, "OTHER.BIN")->sha256, "other");
    EXPECT_EQ(findEntry(record, "missing"), nullptr);
}

TEST(ClientRecordFile, IsWrittenIntoTheHiddenFolderAndReadBack)
{
    test::TempDir folder;
    // Nothing here creates this subfolder, so the write has to make it along with the hidden
    // folder inside.
    const std::string game = pathToUtf8(folder.path() / "Night Harbor");
    EXPECT_FALSE(readClientRecord(game));
    const ClientRecord record{"1", "b", 1, {{"a", ClientFileEntry{"ff", "1:2:3", false}}}};
    ASSERT_TRUE(writeClientRecord(game, record));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Night Harbor" / ".corvane" / "install.json"));
    // No temporary file may stay beside the record after a successful write.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Night Harbor" / ".corvane" / "install.json.tmp"));
    EXPECT_EQ(readClientRecord(game), record);

    // Valid JSON with a wrongly typed state, put over the good record, so the refusal comes from
    // the parser and not from a missing file.
    ASSERT_TRUE(writeFileInPlace(clientRecordPath(game), R"({"version":"1","buildId":"b","files":{"a":{"sha256":"ff","state":"true"}}})"));
    EXPECT_FALSE(readClientRecord(game)) << "an unacceptable file reads as no record";
}

TEST(ClientRecordFile, WriteFailureAnswersFalse)
{
    test::TempDir folder;
    // A file where the hidden folder belongs makes creating that folder impossible.
    ASSERT_TRUE(writeFileInPlace(folder.path() / ".corvane", "in the way"));
    EXPECT_FALSE(writeClientRecord(pathToUtf8(folder.path()), ClientRecord{}));
}

} // namespace
} // namespace cvn
