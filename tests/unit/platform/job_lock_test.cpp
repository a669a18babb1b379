// One install job per machine: the lock file in the data folder, between two real
// processes (a forked child holds it), inside one process, and its holder text.
#include "platform/job_lock.h"
#include "platform/process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

// A child process that takes the lock, tells the parent, and holds it until it is
// told to go (or killed).
class LockHoldingChild {
public:
    // Returns only after the child has answered, so holds() is settled before the test makes its
    // own attempt. If the pipes or the fork fail, no answer arrives and holds() stays false.
    explicit LockHoldingChild(const std::filesystem::path& file)
    {
        // Both pipes must exist before the fork, so that each process inherits its ends: ready
        // carries the child's one-byte answer, release tells it when to go.
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        // The child drops its copy of release[1] first. With a write end still open in the child
        // itself, its read below would never see end of file.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // attempt stays in scope through the blocking read below, and that is what keeps the
            // lock held while the parent runs its checks.
            JobLockAttempt attempt = JobLock::acquire(file);
            const char answer = attempt.lock ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            // No byte is ever sent on release; the read returns when the parent's write end
            // closes. _exit then ends the child without running the test program's exit handlers
            // or the remaining tests.
            char go = 0;
            (void)!::read(release[0], &go, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 0;
        // Blocks until the child has tried the lock. Because the parent closed its own ready[1], a
        // child that dies early gives end of file here instead of a hang, and m_holds becomes
        // false.
        m_holds = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHoldingChild()
    {
        // The pipe has to close before waitpid: the child is blocked reading it, so waiting first
        // would never end.
        if (m_release >= 0)
            ::close(m_release); // the child reads end of file and leaves
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    // Ends the child with SIGKILL, which cannot be caught, so no destructor in it gets to release
    // the lock. Waiting for it here ensures the process is gone before the test tries to acquire.
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Marks the child as already reaped, so the destructor does not wait for it a second time.
        m_pid = -1;
    }

    pid_t pid() const { return m_pid; }
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holds = false;
};

class JobLockTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Initialised from dir, so it must stay declared after it: members are initialised in
    // declaration order.
    std::filesystem::path file = dir.path() / "install_job.lock";
};

// The child is forked without an exec, so it runs the same executable as the test. That is why the
// program name expected from the holder is this process's own.
TEST_F(JobLockTest, ASecondProcessIsRefusedAndToldWhoHoldsTheLock)
{
    LockHoldingChild child(file);
    ASSERT_TRUE(child.holds());
    const JobLockAttempt refused = JobLock::acquire(file);
    EXPECT_FALSE(refused.lock);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(refused.holder->processId, child.pid());
    EXPECT_EQ(refused.holder->program, currentExecutablePath().filename().string());
}

// The lock file is not removed by the test after the kill, so a successful acquire shows that what
// a dead holder leaves behind does not count as a held lock.
TEST_F(JobLockTest, AKilledHolderLeavesNoStaleLock)
{
    LockHoldingChild child(file);
    ASSERT_TRUE(child.holds());
    child.kill();
    const JobLockAttempt attempt = JobLock::acquire(file);
    ASSERT_TRUE(attempt.lock);
    EXPECT_TRUE(attempt.lock->held());
}

// A second attempt from the owning process must fail like one from outside, and it names this
// process as the holder.
TEST_F(JobLockTest, TheSameProcessAskingAgainIsRefusedUntilReleased)
{
    JobLockAttempt first = JobLock::acquire(file);
    ASSERT_TRUE(first.lock);
    const JobLockAttempt second = JobLock::acquire(file);
    EXPECT_FALSE(second.lock);
    ASSERT_TRUE(second.holder);
    EXPECT_EQ(second.holder->processId, static_cast<std::int64_t>(::getpid()));

    // Ownership moves out of the attempt. Destroying the emptied source must leave the lock held,
    // which the refused acquire that follows checks before moved releases it.
    JobLock moved = std::move(*first.lock);
    first.lock.reset(); // the moved-from lock releases nothing
    EXPECT_FALSE(JobLock::acquire(file).lock);
    moved.release();
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(JobLock::acquire(file).lock);
}

// The announcement is observed through a refused attempt: held keeps the lock throughout, so each
// further acquire fails and returns the holder details as they stand then.
TEST_F(JobLockTest, AnAnnouncedRetryReachesTheNextReaderUntilTheJobRunsAgain)
{
    JobLockAttempt held = JobLock::acquire(file);
    ASSERT_TRUE(held.lock);
    held.lock->announceRetry(1'765'000'030'000, "network");
    std::optional<JobLockHolder> seen = JobLock::acquire(file).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->processId, static_cast<std::int64_t>(::getpid()));
    EXPECT_EQ(seen->retryAtMs, 1'765'000'030'000);
    EXPECT_EQ(seen->retryReason, "network");

    // An empty time withdraws the retry, while the process id must survive the rewrite.
    held.lock->announceRetry(std::nullopt, {});
    seen = JobLock::acquire(file).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->processId, static_cast<std::int64_t>(::getpid()));
    EXPECT_FALSE(seen->retryAtMs);
}

// Limit and retry are announced by separate calls, so each call has to preserve what the other one
// set.
TEST_F(JobLockTest, AnAnnouncedLimitAndRetryKeepEachOtherForTheNextReader)
{
    JobLockAttempt held = JobLock::acquire(file);
    ASSERT_TRUE(held.lock);
    held.lock->announceLimit(13'107'200);
    held.lock->announceRetry(1'765'000'030'000, "network");
    std::optional<JobLockHolder> seen = JobLock::acquire(file).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->limitBytesPerSecond, 13'107'200);
    EXPECT_EQ(seen->retryAtMs, 1'765'000'030'000);

    held.lock->announceRetry(std::nullopt, {});
    seen = JobLock::acquire(file).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->limitBytesPerSecond, 13'107'200) << "the job runs again, still under its limit";
    EXPECT_FALSE(seen->retryAtMs);

    // Announcing must also work from a lock that was moved to, and a limit of 0 replaces the
    // earlier 13107200.
    JobLock moved = std::move(*held.lock);
    held.lock.reset();
    moved.announceLimit(0);
    seen = JobLock::acquire(file).holder;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->limitBytesPerSecond, 0);
    EXPECT_EQ(seen->processId, static_cast<std::int64_t>(::getpid()));
}

// A refusal comes with a holder and a failure with an error text, so callers can tell a busy lock
// from one that could not be opened.
TEST_F(JobLockTest, AMissingFolderIsAnErrorNotAHolder)
{
    const JobLockAttempt attempt = JobLock::acquire(dir.path() / "gone" / "install_job.lock");
    EXPECT_FALSE(attempt.lock);
    EXPECT_FALSE(attempt.holder);
    EXPECT_FALSE(attempt.error.empty());
}

TEST(JobLockHolderText, ReadsWhatItWritesAndNothingElse)
{
    const JobLockHolder holder{4242, "cvn"};
    const JobLockHolder read = parseJobLockHolder(jobLockHolderText(holder));
    EXPECT_EQ(read.processId, 4242);
    EXPECT_EQ(read.program, "cvn");

    // Process id and program must both be complete, newline-ended lines, and the id a positive
    // number that fits. One bad part voids both fields: "4242\ncvn" lacks only its last newline
    // and still gives 0 and an empty name.
    for (const std::string bad : {"", "4242", "4242\ncvn", "x\ncvn\n", "-3\ncvn\n", "0\ncvn\n", "12a\ncvn\n",
                                  "99999999999999999999\ncvn\n"}) {
        const JobLockHolder unknown = parseJobLockHolder(bad);
        EXPECT_EQ(unknown.processId, 0) << bad;
        EXPECT_EQ(unknown.program, "") << bad;
    }

    // The reason may contain spaces: it is the rest of the line after the time.
    const JobLockHolder waiting = parseJobLockHolder(jobLockHolderText({4242, "cvn", 1'765'000'030'000, "service unreachable"}));
    EXPECT_EQ(waiting.processId, 4242);
    EXPECT_EQ(waiting.retryAtMs, 1'765'000'030'000);
    EXPECT_EQ(waiting.retryReason, "service unreachable");
    // A retry line that does not read leaves the holder known and the retry unknown.
    for (const std::string badRetry : {"4242\ncvn\nretry\n", "4242\ncvn\nretry x network\n", "4242\ncvn\nretry 12\n",
                                       "4242\ncvn\nretry -5 network\n", "4242\ncvn\nretry 12 network",
                                       "4242\ncvn\nwait 12 network\n"}) {
        const JobLockHolder holder = parseJobLockHolder(badRetry);
        EXPECT_EQ(holder.processId, 4242) << badRetry;
        EXPECT_FALSE(holder.retryAtMs) << badRetry;
    }

    // A limit that does not read gives 0, the same value as an explicit "limit 0", and leaves the
    // process id intact.
    struct LimitCase {
        std::string text;
        std::int64_t limit;
        bool retry;
    };
    const LimitCase limits[] = {
        {jobLockHolderText({4242, "cvn", std::nullopt, "", 13'107'200}), 13'107'200, false},
        {jobLockHolderText({4242, "cvn", 1'765'000'030'000, "network", 524'288}), 524'288, true},
        {"4242\ncvn\nlimit 524288\nretry 12 network\n", 524'288, true},
        {"4242\ncvn\nlimit 0\n", 0, false},
        {"4242\ncvn\nlimit -5\n", 0, false},
        {"4242\ncvn\nlimit 12 MB\n", 0, false},
        {"4242\ncvn\nlimit x\n", 0, false},
        {"4242\ncvn\nlimit 524288", 0, false}, // cut short while it was written
        {"4242\ncvn\nlimit 99999999999999999999\n", 0, false},
    };
    // The retry flag is checked beside the limit to show that one optional line does not disturb
    // the other.
    for (const LimitCase& c : limits) {
        const JobLockHolder holder = parseJobLockHolder(c.text);
        EXPECT_EQ(holder.processId, 4242) << c.text;
        EXPECT_EQ(holder.limitBytesPerSecond, c.limit) << c.text;
        EXPECT_EQ(holder.retryAtMs.has_value(), c.retry) << c.text;
    }
}

} // namespace
} // namespace cvn::platform
