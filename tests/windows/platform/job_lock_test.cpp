// One install job per machine on Windows: a second process is refused the lock and
// told who holds it, the holder's own second try is refused too, and the lock goes
// with the process that held it.
#include "platform/job_lock.h"

#include "support/child_process.h"
#include "support/wine_temp_dir.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {
namespace {

TEST(WindowsJobLock, ASecondProcessIsRefusedAndToldTheHolder)
{
    test::WineTempDir dir;
    const auto file = dir / L"install.lock";
    // The lock belongs to this object, which has to live until the child has tried.
    JobLockAttempt mine = JobLock::acquire(file);
    ASSERT_TRUE(mine.lock) << mine.error;

    test::ChildProcess other(test::childProgram(), {"hold-lock", test::utf8(file.wstring())});
    ASSERT_TRUE(other.started());
    // The child prints "refused", the holder's process id and its program. The holder is this
    // test, so the line ends in the test program's own file name and changes if that is renamed.
    const std::string expected = "refused " + std::to_string(::GetCurrentProcessId()) + " wine_job_lock.exe";
    EXPECT_EQ(other.readLine(), expected);
}

TEST(WindowsJobLock, TheSameProcessAskingAgainIsRefused)
{
    test::WineTempDir dir;
    const auto file = dir / L"install.lock";
    JobLockAttempt first = JobLock::acquire(file);
    ASSERT_TRUE(first.lock) << first.error;
    // The first lock is still held in this scope. Asking again from the same process must not
    // count as already owning it.
    JobLockAttempt second = JobLock::acquire(file);
    EXPECT_FALSE(second.lock);
    ASSERT_TRUE(second.holder);
    EXPECT_EQ(second.holder->processId, static_cast<std::int64_t>(::GetCurrentProcessId()));
}

TEST(WindowsJobLock, IsFreeAgainOnceItsHolderEndsOrIsKilled)
{
    test::WineTempDir dir;
    const auto file = dir / L"install.lock";
    {
        // The child keeps the lock until its input ends. The destructor closes that input and
        // waits up to five seconds, then terminates a child that is still there, so the lock can
        // be tried right after the block.
        test::ChildProcess holder(test::childProgram(), {"hold-lock", test::utf8(file.wstring())});
        // "held" is printed after the lock was taken; trying before that line could win the lock
        // from the child.
        ASSERT_EQ(holder.readLine(), "held");
        JobLockAttempt refused = JobLock::acquire(file);
        EXPECT_FALSE(refused.lock);
        ASSERT_TRUE(refused.holder);
        EXPECT_EQ(refused.holder->processId, static_cast<std::int64_t>(holder.id()));
        EXPECT_EQ(refused.holder->program, "cvn_wine_child.exe");
    } // the holder is told to leave
    JobLockAttempt afterLeaving = JobLock::acquire(file);
    EXPECT_TRUE(afterLeaving.lock) << afterLeaving.error;
    // The object lives to the end of the test, so without this release the next child would be
    // refused.
    afterLeaving.lock->release();

    test::ChildProcess killed(test::childProgram(), {"hold-lock", test::utf8(file.wstring())});
    ASSERT_EQ(killed.readLine(), "held");
    // A terminated process runs no cleanup of its own, so the lock has to go without the holder's
    // help.
    ASSERT_TRUE(::TerminateProcess(::OpenProcess(PROCESS_TERMINATE, FALSE, killed.id()), 1));
    // TerminateProcess returns before the process is gone, so the test waits for its end before
    // trying the lock.
    ASSERT_NE(killed.wait(5000), -1);
    JobLockAttempt afterKill = JobLock::acquire(file);
    EXPECT_TRUE(afterKill.lock) << afterKill.error;
}

TEST(WindowsJobLock, TheHolderTextStaysReadableAndShowsTheRetry)
{
    test::WineTempDir dir;
    const auto file = dir / L"install.lock";
    JobLockAttempt mine = JobLock::acquire(file);
    ASSERT_TRUE(mine.lock);
    // The retry is read back through a refused second attempt, the way another process would learn
    // of it.
    mine.lock->announceRetry(1'700'000'000'000, "network");
    JobLockAttempt second = JobLock::acquire(file);
    ASSERT_TRUE(second.holder);
    EXPECT_EQ(second.holder->retryAtMs, 1'700'000'000'000);
    EXPECT_EQ(second.holder->retryReason, "network");
    // Released by hand, not by the destructor, so the file can be checked while the temporary
    // folder still exists.
    mine.lock->release();
    EXPECT_EQ(test::readFile(file), "") << "a released lock leaves no stale holder name";
}

} // namespace
} // namespace cvn::platform
