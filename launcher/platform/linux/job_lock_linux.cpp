#include "platform/job_lock.h"

#include "platform/process.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cvn::platform {
namespace {

std::string readAll(int fd)
{
    std::string text;
    char buffer[256];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        // The size check bounds the text: with full reads of 256 bytes it stops growing at 4352.
        if (got <= 0 || text.size() > 4096)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

void writeHolder(int fd, JobLockHolder holder = {})
{
    holder.processId = static_cast<std::int64_t>(::getpid());
    holder.program = currentExecutablePath().filename().string();
    const std::string text = jobLockHolderText(holder);
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) >= 0)
        (void)::fsync(fd); // the holder text only helps a second process's message
}

} // namespace

JobLockAttempt JobLock::acquire(const std::filesystem::path& file)
{
    JobLockAttempt attempt;
    // The file is not truncated here, as it may hold another process's text. Close-on-exec matters
    // because an inherited descriptor would keep the lock alive.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        attempt.error = std::strerror(errno);
        return attempt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            attempt.holder = parseJobLockHolder(readAll(fd));
        else
            attempt.error = std::strerror(error);
        ::close(fd);
        return attempt;
    }
    writeHolder(fd);
    attempt.lock = JobLock(static_cast<std::intptr_t>(fd));
    return attempt;
}

void JobLock::announce()
{
    if (m_handle != kNoHandle)
        writeHolder(static_cast<int>(m_handle), m_announced);
}

void JobLock::release()
{
    if (m_handle == kNoHandle)
        return;
    const int fd = static_cast<int>(m_handle);
    // Cleared first, so a second release does nothing.
    m_handle = kNoHandle;
    (void)::ftruncate(fd, 0); // the next reader finds no stale name
    ::close(fd);              // closing drops the lock
}

} // namespace cvn::platform
