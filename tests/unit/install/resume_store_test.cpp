/*
 * Checks how the record of an unfinished download is read from JSON, written to
 * download_resume.json in a data folder, and dropped again. Parsing is tested on its own first,
 * then the store through load, save, remembered and forget. The store answers from memory, so a
 * save is also checked by loading a second store from the same folder. The last tests cover a
 * damaged file, no folder at all, and a write that fails.
 */
#include "core/files.h"
#include "install/resume_store.h"
#include "debug_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cvn {
namespace {

TEST(ResumeRecordRead, IsLenientAboutEverythingButTheId)
{
    struct Case {
        const char* text;
        std::optional<ResumeRecord> expected;
    };
    // A field of the wrong type counts as absent and takes its default, with no conversion:
    // "false" leaves trustRecord true, 1 leaves paused false, and 1.5 or "20" leaves a byte count
    // at 0. Only a missing, empty or non-string id, or a text that is not an object, gives no
    // record.
    const Case cases[] = {
        {R"({"id":"nh","dir":"/g/nh","trustRecord":false,"paused":true,"received":10,"total":20})",
         ResumeRecord{"nh", "/g/nh", false, true, 10, 20}},
        {R"({"id":"nh"})", ResumeRecord{"nh", std::nullopt, true, false, 0, 0}},
        {R"({"id":"nh","trustRecord":"false","paused":"true","received":1.5,"total":"20","dir":5})",
         ResumeRecord{"nh", std::nullopt, true, false, 0, 0}},
        {R"({"id":"nh","trustRecord":null,"paused":1})", ResumeRecord{"nh", std::nullopt, true, false, 0, 0}},
        {R"({"id":"nh","automatic":true,"pausedForPlay":true})",
         ResumeRecord{"nh", std::nullopt, true, false, 0, 0, true, true}},
        {R"({"id":"nh","automatic":1,"pausedForPlay":"true"})", ResumeRecord{"nh", std::nullopt, true, false, 0, 0}},
        {R"({"id":""})", std::nullopt},
        {R"({"id":7})", std::nullopt},
        {R"({"dir":"/g"})", std::nullopt},
        {R"(["nh"])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resumeRecordFromJson(Json::parse(c.text)), c.expected) << c.text;
}

TEST(ResumeStore, SavesLoadsAndForgets)
{
    test::TempDir data;
    ResumeStore store = ResumeStore::load(data.path());
    EXPECT_FALSE(store.remembered());
    const ResumeRecord record{"nh", "/g/nh", false, true, 5, 50};
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(store.remembered(), record);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "download_resume.json.tmp"));
    // A fresh load proves the record reached the disk, since remembered() on the first store would
    // pass from memory alone.
    EXPECT_EQ(ResumeStore::load(data.path()).remembered(), record);
    const Json plain = Json::parse(resumeRecordText(ResumeRecord{"nh"}));
    EXPECT_FALSE(plain.contains("dir"));
    EXPECT_FALSE(plain.contains("automatic") || plain.contains("pausedForPlay")) << "written only when true";
    const ResumeRecord pausedForPlay{"nh", std::nullopt, true, false, 5, 50, true, true};
    ASSERT_TRUE(store.save(pausedForPlay));
    EXPECT_EQ(ResumeStore::load(data.path()).remembered(), pausedForPlay);

    store.forget();
    EXPECT_FALSE(store.remembered());
    EXPECT_FALSE(std::filesystem::exists(data.path() / "download_resume.json"));
    store.forget(); // nothing left to delete: no error
}

TEST(ResumeStore, UnreadableFileRemembersNothing)
{
    test::TempDir data;
    // JSON cut off after the key fails to parse, which costs one debug line. The record with an
    // empty id further down parses but is unusable, so it stays silent.
    ASSERT_TRUE(writeFileInPlace(data.path() / "download_resume.json", "{\"id\":"));
    test::DebugCapture debug;
    EXPECT_FALSE(ResumeStore::load(data.path()).remembered());
    ASSERT_EQ(debug.lines().size(), 1u);
    EXPECT_TRUE(debug.lines()[0].starts_with("download resume: unreadable, ignored ("));

    ASSERT_TRUE(writeFileInPlace(data.path() / "download_resume.json", R"({"id":""})"));
    test::DebugCapture quiet;
    EXPECT_FALSE(ResumeStore::load(data.path()).remembered());
    EXPECT_TRUE(quiet.lines().empty()) << "an unusable record is ignored without a message";
}

TEST(ResumeStore, WithoutADataFolderLivesInMemory)
{
    ResumeStore store = ResumeStore::load(std::nullopt);
    // With no folder there is nothing to write, and that still counts as a successful save.
    EXPECT_TRUE(store.save(ResumeRecord{"nh"}));
    EXPECT_EQ(store.remembered()->id, "nh");
    store.forget();
    EXPECT_FALSE(store.remembered());
}

TEST(ResumeStore, SaveFailureIsReportedAndMemoryKept)
{
    test::TempDir data;
    ResumeStore store = ResumeStore::load(data.path());
    // A directory under the record's own name makes the write fail. It is created after the load,
    // so that the store starts empty and the only debug line comes from the save.
    std::filesystem::create_directory(data.path() / "download_resume.json");
    test::DebugCapture debug;
    EXPECT_FALSE(store.save(ResumeRecord{"nh"}));
    EXPECT_EQ(store.remembered()->id, "nh");
    ASSERT_EQ(debug.lines().size(), 1u);
    EXPECT_TRUE(debug.lines()[0].starts_with("download resume: save failed ("));
}

} // namespace
} // namespace cvn
