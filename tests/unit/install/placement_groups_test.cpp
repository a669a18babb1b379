// Finished files moving into place in groups: the files that finish while a group is
// being placed form the next one, each file gets its own answer, and a group places
// real files the way a single placement does.
#include "core/files.h"
#include "install/placement_groups.h"
#include "platform/file_ops.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <semaphore>
#include <stdexcept>

namespace cvn {
namespace {

// Only names for a group function that touches no disk; these files do not exist.
Placement placementOf(const std::string& name)
{
    return {std::filesystem::path(".partial") / name, std::filesystem::path("game") / name, false};
}

// Two finished files, a.pak and b.pak, their partial files written ("new a", "new b").
std::vector<Placement> twoFinishedFilesIn(const test::TempDir& dir)
{
    const auto placementIn = [&](const std::string& name) {
        return Placement{dir / ".partial" / name, dir / "game" / name, false};
    };
    std::vector<Placement> group = {placementIn("a.pak"), placementIn("b.pak")};
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(writeFileInPlace(group[0].partial, "new a"));
    EXPECT_TRUE(writeFileInPlace(group[1].partial, "new b"));
    return group;
}

// place() as a task with a result, for the task runner.
QCoro::Task<bool> placed(PlacementGroups& groups, Placement placement)
{
    // place() gives no value. A failure is thrown out of the co_await and ends up as the task's
    // error, so true only means that the file was placed.
    auto placing = groups.place(std::move(placement));
    co_await placing;
    co_return true;
}

TEST(PlacementGroups, FilesFinishingDuringAGroupFormTheNextOneAndEachGetsItsOwnAnswer)
{
    // Guards the list of groups, which is filled on another thread than the one that reads it at
    // the end.
    std::mutex lock;
    std::vector<std::vector<std::string>> groups;
    std::counting_semaphore<2> released(0); // one release per group
    PlacementGroups placements([&](const std::vector<Placement>& group) {
        // Holds the group open until the test releases it, so files can finish in the meantime.
        released.acquire();
        std::vector<std::exception_ptr> errors;
        const std::lock_guard guard(lock);
        groups.emplace_back();
        for (const Placement& placement : group) {
            groups.back().push_back(placement.final.filename().string());
            // The answers stand in the order of the placements, and a null pointer means success.
            errors.push_back(placement.final.filename() == "c" ? std::make_exception_ptr(std::runtime_error("c failed"))
                                                                : nullptr);
        }
        return errors;
    });

    auto a = test::startTask(placed(placements, placementOf("a")));
    // Lets the first group start with a alone before the others are begun; the expected groups at
    // the end depend on this order.
    test::pumpEvents();
    auto b = test::startTask(placed(placements, placementOf("b")));
    auto c = test::startTask(placed(placements, placementOf("c")));
    auto d = test::startTask(placed(placements, placementOf("d")));
    test::pumpEvents();
    // No release has been given yet, so even a must still be waiting.
    EXPECT_FALSE(a->done || b->done || c->done || d->done);

    released.release();
    ASSERT_TRUE(test::pumpUntil([&] { return a->done; }));
    EXPECT_FALSE(a->error);
    EXPECT_FALSE(b->done || c->done || d->done) << "the second group waits for its own placement";

    released.release();
    ASSERT_TRUE(test::pumpUntil([&] { return b->done && c->done && d->done; }));
    EXPECT_FALSE(b->error);
    EXPECT_FALSE(d->error);
    // The failure of c stays with c: b and d were in the same group and have no error.
    EXPECT_EQ(c->errorText(), "c failed");
    const std::lock_guard guard(lock);
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"a"}, {"b", "c", "d"}}));
}

TEST(PlacementGroups, AGroupPlacesRealFilesAndAnswersEachFailureApart)
{
    test::TempDir dir;
    const auto placementIn = [&](const std::string& name, bool executable) {
        return Placement{dir / ".partial" / name, dir / "game" / "sub" / name, executable};
    };
    const std::vector<Placement> group = {placementIn("a.pak", false), placementIn("missing.pak", false),
                                          placementIn("game.bin", true)};
    ASSERT_TRUE(writeFileInPlace(group[0].partial, "a"));
    ASSERT_TRUE(writeFileInPlace(group[2].partial, "program"));
    ASSERT_TRUE(writeFileInPlace(group[0].final, "old a"));

    const auto errors = placeGroup(group);
    // ASSERT, because the lines below index the answers.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_FALSE(errors[0]);
    ASSERT_TRUE(errors[1]) << "a partial file that is not there cannot be placed";
    EXPECT_FALSE(errors[2]);
    EXPECT_EQ(readWholeFile(group[0].final), "a");
    EXPECT_EQ(readWholeFile(group[2].final), "program");
    EXPECT_FALSE(std::filesystem::exists(group[0].partial));
    // The failed placement leaves nothing under the final name.
    EXPECT_FALSE(std::filesystem::exists(group[1].final));
    EXPECT_NE(std::filesystem::status(group[2].final).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
}

TEST(PlacementGroups, AProgramHasItsPermissionBeforeItsContentIsFlushed)
{
    test::TempDir dir;
    const Placement program{dir / ".partial" / "game.bin", dir / "game" / "game.bin", true};
    ASSERT_TRUE(writeFileInPlace(program.partial, "program"));
    bool executableWhenFlushed = false;
    // The flush step is passed in, so the test can look at the file at the very moment it would be
    // flushed.
    const auto errors = placeGroupFlushingWith({program}, [&](const std::vector<std::filesystem::path>& files) {
        executableWhenFlushed = (std::filesystem::status(files.at(0)).permissions() & std::filesystem::perms::owner_exec)
                                != std::filesystem::perms::none;
        // Runs the real flush, so the rest of the placement goes on as usual.
        return platform::flushFilesTogether(files);
    });
    ASSERT_FALSE(errors.at(0));
    EXPECT_TRUE(executableWhenFlushed) << "a crash after the rename would leave the program without it";
}

// The kind of error decides about the partial. FlushFailedError means that bytes may be lost, so
// the partial goes and must be fetched again; another file error for the one file leaves it for a
// later try.
TEST(PlacementGroups, AFileWhoseOwnFlushFailsIsNotPlacedAndLosesItsPartialOnlyIfItsBytesMayBeLost)
{
    struct Case {
        const char* name;
        std::exception_ptr flushAnswer;
        bool partialKept;
    };
    const std::vector<Case> cases = {
        {"its bytes missed the disk",
         std::make_exception_ptr(platform::FlushFailedError(EIO, "Input/output error", "cannot flush to the disk")), false},
        {"held open by another program",
         std::make_exception_ptr(platform::FileSystemError(EBUSY, "Device or resource busy", "cannot open for writing")),
         true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const std::vector<Placement> group = twoFinishedFilesIn(dir);
        ASSERT_TRUE(writeFileInPlace(group[1].final, "old b"));

        const auto errors = placeGroupFlushingWith(group, [&](const std::vector<std::filesystem::path>& files) {
            // Starts as all null pointers, which means success for each file; only the answer for
            // b.pak is replaced.
            std::vector<std::exception_ptr> answers(files.size());
            answers.at(1) = row.flushAnswer;
            return answers;
        });
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_FALSE(errors[0]);
        EXPECT_TRUE(errors[1]);
        EXPECT_EQ(readWholeFile(group[0].final), "new a");
        // The flush comes before the move, so the older file is still whole when the flush fails.
        EXPECT_EQ(readWholeFile(group[1].final), "old b");
        // Lost bytes: a second flush would not hear of the loss. Held open: the next try
        // places the same bytes.
        EXPECT_EQ(std::filesystem::exists(group[1].partial), row.partialKept);
    }
}

TEST(PlacementGroups, AFlushThatFailsForTheGroupFailsEveryFileAndDropsItsPartial)
{
    test::TempDir dir;
    const std::vector<Placement> group = twoFinishedFilesIn(dir);
    ASSERT_TRUE(writeFileInPlace(group[0].final, "old a"));

    // The return type is written out because the body only throws, and the compiler would
    // otherwise deduce void.
    const auto errors = placeGroupFlushingWith(group, [](const std::vector<std::filesystem::path>&) -> std::vector<std::exception_ptr> {
        // Thrown for the whole call and not answered per file, so nothing tells which bytes
        // reached the disk. The same error type that keeps a partial when answered for one file
        // drops them all here.
        throw platform::FileSystemError(EIO, "Input/output error", "cannot flush to the disk");
    });
    ASSERT_EQ(errors.size(), 2u);
    for (std::size_t i = 0; i < group.size(); ++i) {
        SCOPED_TRACE(group[i].partial.filename().string());
        ASSERT_TRUE(errors[i]);
        EXPECT_FALSE(std::filesystem::exists(group[i].partial)) << "kept, it could be placed later unflushed";
    }
    // Neither file moved: the older a.pak is untouched and b.pak, which had no older file, does
    // not appear.
    EXPECT_EQ(readWholeFile(group[0].final), "old a");
    EXPECT_FALSE(std::filesystem::exists(group[1].final));
}

} // namespace
} // namespace cvn
