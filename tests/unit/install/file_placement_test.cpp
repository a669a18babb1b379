// Moving a verified partial file into the game folder: the real move, the execute
// permission, and a file held open by a running game (tries, waits, pause, cancel).
#include "core/files.h"
#include "core/manual_clock.h"
#include "install/file_placement.h"
#include "install/placement_groups.h"
#include "platform/file_ops.h"
#include "support/task_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace cvn {
namespace {

using namespace std::chrono_literals;

// The real placement of one file, as a group of one.
void placeNow(const Placement& placement)
{
    // placeGroup hands back an error for each placement instead of throwing it. Throwing it here
    // gives the caller the same exception that the move met.
    if (const std::exception_ptr error = placeGroup({placement}).front())
        std::rethrow_exception(error);
}

class FilePlacementTest : public ::testing::Test {
protected:
    // The place step runs here, not on a worker, so each try ends before start returns.
    std::shared_ptr<test::TaskOutcome<FileOutcome>> start(std::function<void(const Placement&)> place = placeNow)
    {
        // The body has no suspension, so the placement is finished when the call returns. An
        // exception from place is kept in the task and comes out where moveIntoPlace awaits it.
        PlaceStep step = [place = std::move(place)](Placement p) -> QCoro::Task<void> {
            place(p);
            co_return;
        };
        return test::startTask(moveIntoPlace(placement, "bin/game", problems, stop, DownloadTunables{}, std::move(step)));
    }
    // A place step that meets a file locked by a running game the first `lockedTries` times.
    std::function<void(const Placement&)> lockedFor(int lockedTries, int code = ETXTBSY)
    {
        return [this, lockedTries, code](const Placement& p) {
            // The counter belongs to the fixture and is not reset by a new start, so a second task
            // in the same test continues the count.
            if (++tries <= lockedTries)
                throw platform::FileSystemError(code, "Text file busy", "cannot rename");
            placeNow(p);
        };
    }

    ManualClock clock;
    ScopedClock installed{clock};
    test::TempDir game;
    // The partial file and its target lie in the same temporary folder, so the move can be a plain
    // rename. The target's folder "bin" does not exist yet.
    Placement placement{game / ".partial" / "bin" / "game", game / "bin" / "game", false};
    std::vector<std::string> warnings;
    // The callback appends to warnings, which is declared earlier and so is still alive for as
    // long as problems can call it.
    DownloadProblems problems{[this](const std::string& text) { warnings.push_back(text); }};
    StopRequest stop;
    int tries = 0;
};

TEST_F(FilePlacementTest, ReplacesTheOldFileAndCreatesItsFolder)
{
    ASSERT_TRUE(writeFileInPlace(placement.partial, "new"));
    auto moved = start();
    ASSERT_TRUE(moved->done);
    EXPECT_EQ(moved->value, FileOutcome::done);
    EXPECT_EQ(readWholeFile(placement.final), "new");
    EXPECT_FALSE(std::filesystem::exists(placement.partial));

    // The second round meets an existing target and asks for the execute permission, which the
    // first did not.
    ASSERT_TRUE(writeFileInPlace(placement.partial, "newer"));
    placement.executable = true;
    moved = start();
    EXPECT_EQ(moved->value, FileOutcome::done);
    EXPECT_EQ(readWholeFile(placement.final), "newer");
    struct stat info {};
    ASSERT_EQ(::stat(placement.final.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0111u) << "the build's program can be started";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(FilePlacementTest, AFileStillInUseAfterSixTriesFailsAsInUse)
{
    ASSERT_TRUE(writeFileInPlace(placement.partial, "new"));
    problems.record(DownloadFailure::diskFull, "earlier");
    auto moved = start(lockedFor(6));
    // Six tries have five waits of 2000 ms between them. The sixth try runs inside the last
    // advance, so the task is still open at the start of each round and done after the loop.
    for (int wait = 0; wait < 5; ++wait) {
        EXPECT_FALSE(moved->done);
        clock.advance(2000ms);
    }
    ASSERT_TRUE(moved->done);
    EXPECT_EQ(moved->value, FileOutcome::failed);
    EXPECT_EQ(tries, 6);
    EXPECT_EQ(problems.failureKind(), DownloadFailure::inUse) << "forced over the earlier fatal kind";
    EXPECT_EQ(warnings.back(), "bin/game is open in another program (is the game running?)");
    EXPECT_TRUE(std::filesystem::exists(placement.partial)) << "nothing is lost";
}

TEST_F(FilePlacementTest, AFileReleasedBeforeTheSixthTryIsPlaced)
{
    ASSERT_TRUE(writeFileInPlace(placement.partial, "new"));
    auto moved = start(lockedFor(5));
    // One advance has to carry the task through all five waits, 5 * 2000 ms, including those that
    // begin while the clock is moving.
    clock.advance(10'000ms);
    ASSERT_TRUE(moved->done);
    EXPECT_EQ(moved->value, FileOutcome::done);
    EXPECT_EQ(readWholeFile(placement.final), "new");
    // The five failed tries leave no trace: a busy file becomes an error only when the tries run
    // out.
    EXPECT_EQ(problems.errorCount(), 0);
}

TEST_F(FilePlacementTest, PauseOrCancelDuringTheWaitEndsItWithinOneStep)
{
    ASSERT_TRUE(writeFileInPlace(placement.partial, "new"));
    for (auto [flag, expected] : {std::pair{&stop.pause, FileOutcome::paused}, std::pair{&stop.cancel, FileOutcome::cancelled}}) {
        // 1000 locked tries are more than both rounds can use, so nothing but the flag can end the
        // wait. The partial file also stays in place for the second round.
        auto moved = start(lockedFor(1000));
        clock.advance(500ms);
        *flag = true;
        // The flag is raised 500 ms into a wait of 2000 ms, and the task must end by 600 ms
        // instead of sleeping until the next try.
        clock.advance(100ms);
        ASSERT_TRUE(moved->done);
        EXPECT_EQ(moved->value, expected);
        *flag = false;
    }
}

TEST_F(FilePlacementTest, OtherErrorsFailAtOnceWithTheirKind)
{
    ASSERT_TRUE(writeFileInPlace(placement.partial, "new"));
    auto moved = start([](const Placement&) { throw platform::FileSystemError(EROFS, "Read-only file system", "cannot rename"); });
    // The clock is not moved at all: a read-only file system does not clear up by waiting, so the
    // first try is also the last.
    ASSERT_TRUE(moved->done);
    EXPECT_EQ(moved->value, FileOutcome::failed);
    EXPECT_EQ(problems.failureKind(), DownloadFailure::permission);
    EXPECT_EQ(warnings, (std::vector<std::string>{"bin/game: cannot rename: Read-only file system"}));
}

} // namespace
} // namespace cvn
