#include "platform/job_lock.h"

#include <charconv>

namespace cvn::platform {

JobLock::~JobLock()
{
    release();
}

JobLock::JobLock(JobLock&& other) noexcept : m_handle(other.m_handle)
{
    other.m_handle = kNoHandle;
}

JobLock& JobLock::operator=(JobLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_handle = other.m_handle;
        other.m_handle = kNoHandle;
    }
    return *this;
}

std::string jobLockHolderText(const JobLockHolder& holder)
{
    return std::to_string(holder.processId) + "\n" + holder.program + "\n";
}

JobLockHolder parseJobLockHolder(const std::string& text)
{
    JobLockHolder holder;
    const auto firstBreak = text.find('\n');
    if (firstBreak == std::string::npos)
        return holder;
    std::int64_t pid = 0;
    const char* begin = text.data();
    const char* end = begin + firstBreak;
    const auto [stop, error] = std::from_chars(begin, end, pid);
    if (error != std::errc() || stop != end || pid <= 0)
        return holder;
    const auto secondBreak = text.find('\n', firstBreak + 1);
    if (secondBreak == std::string::npos)
        return holder;
    holder.processId = pid;
    holder.program = text.substr(firstBreak + 1, secondBreak - firstBreak - 1);
    return holder;
}

} // namespace cvn::platform
