#pragma once
// One install job per machine. The window and `cvn` share the data folder, and two
// jobs writing the same game folder or download_resume.json would spoil each other's
// work, so a process holds an exclusive lock on a file in the data folder while its
// job runs. The file also names the holder (process id and program), so a second
// process can tell the player who has it. The lock goes with the process: a process
// that is killed leaves no stale lock behind.
//   Linux:   flock on the file.
//   Windows: LockFileEx on a byte range past the holder text (which stays readable).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cvn::platform {

struct JobLockHolder {
    std::int64_t processId = 0; // 0 when the holder has not written its name yet
    std::string program;        // file name of its executable, "" when unknown
    // While the holder's job waits for its automatic retry: when (milliseconds since
    // the Unix epoch) and the failure it retries after ("network", ...).
    std::optional<std::int64_t> retryAtMs;
    std::string retryReason;
    // The download speed limit the holder's job runs with (its setting, or a limit given
    // for that one run), so that another process shows the limit really in force; 0: none.
    std::int64_t limitBytesPerSecond = 0;
};

class JobLock {
public:
    JobLock() = default;
    ~JobLock();
    JobLock(JobLock&& other) noexcept;
    JobLock& operator=(JobLock&& other) noexcept;
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;

    // Tries once, without waiting. The same process asking twice (on another JobLock)
    // is refused as well.
    static struct JobLockAttempt acquire(const std::filesystem::path& file);

    bool held() const { return m_handle != kNoHandle; }
    void release();
    // Rewrite the holder text: this process, the retry its job waits for (none while
    // the job runs) and the speed limit it runs with, so that another process can show
    // the countdown and the limit. Each keeps what the other announced.
    void announceRetry(std::optional<std::int64_t> retryAtMs, const std::string& reason);
    void announceLimit(std::int64_t bytesPerSecond);

private:
    static constexpr std::intptr_t kNoHandle = -1;
    explicit JobLock(std::intptr_t handle) : m_handle(handle) {}
    void announce(); // writes m_announced, with this process's id and program

    std::intptr_t m_handle = kNoHandle;
    JobLockHolder m_announced;
};

struct JobLockAttempt {
    std::optional<JobLock> lock;         // set: this process holds the lock now
    std::optional<JobLockHolder> holder; // set: another process holds it
    std::string error;                   // neither: the file could not be opened
};

// How the holder text reads and is written: "<pid>\n<program>\n", then
// "retry <ms> <reason>\n" while a retry is awaited and "limit <bytes per second>\n"
// while a limit is on. Unreadable text gives a holder with process id 0 and no
// program; an unreadable retry or limit line gives no retry or no limit.
std::string jobLockHolderText(const JobLockHolder& holder);
JobLockHolder parseJobLockHolder(const std::string& text);

} // namespace cvn::platform
