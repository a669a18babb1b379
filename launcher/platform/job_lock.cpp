#include "platform/job_lock.h"

#include <utility>

namespace cvn::platform {

JobLock::~JobLock()
{
    release();
}

JobLock::JobLock(JobLock&& other) noexcept : m_handle(other.m_handle), m_announced(std::move(other.m_announced))
{
    other.m_handle = kNoHandle;
}

JobLock& JobLock::operator=(JobLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_handle = other.m_handle;
        m_announced = std::move(other.m_announced);
        other.m_handle = kNoHandle;
    }
    return *this;
}

void JobLock::announceRetry(std::optional<std::int64_t> retryAtMs, const std::string& reason)
{
    m_announced.retryAtMs = retryAtMs;
    m_announced.retryReason = retryAtMs ? reason : std::string();
    announce();
}

void JobLock::announceLimit(std::int64_t bytesPerSecond)
{
    m_announced.limitBytesPerSecond = bytesPerSecond > 0 ? bytesPerSecond : 0;
    announce();
}

} // namespace cvn::platform
