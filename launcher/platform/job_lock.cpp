/*
 * Hands the lock's handle from one JobLock to another and leaves kNoHandle behind, so a single
 * object releases it.
 */
#include "platform/job_lock.h"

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
        // The lock held so far is given up before the new one is taken over.
        release();
        m_handle = other.m_handle;
        other.m_handle = kNoHandle;
    }
    return *this;
}

} // namespace cvn::platform
