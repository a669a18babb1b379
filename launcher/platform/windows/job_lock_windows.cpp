#include "platform/job_lock.h"

#include "platform/process.h"
#include "platform/windows/windows_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace cvn::platform {
namespace {

// The locked byte lies far past the holder text, so readers can still read the text
// (a locked range cannot be read by other processes on Windows).
constexpr DWORD kLockOffsetHigh = 0x40000000;

// The high half makes the offset 2 to the power 62; Windows allows locks beyond the end of a file.
// Locking and unlocking must use the same range.
OVERLAPPED lockRange()
{
    OVERLAPPED range{};
    range.Offset = 0;
    range.OffsetHigh = kLockOffsetHigh;
    return range;
}

HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::string readAll(HANDLE file)
{
    std::string text;
    char buffer[256];
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return text;
    DWORD got = 0;
    // Reads 256 bytes at a time and starts no read beyond 4096, so at most 4352 bytes are kept
    // from an oversized file.
    while (text.size() <= 4096 && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

void writeHolder(HANDLE file, JobLockHolder holder = {})
{
    holder.processId = static_cast<std::int64_t>(GetCurrentProcessId());
    holder.program = fromWide(currentExecutablePath().filename().wstring());
    const std::string text = jobLockHolderText(holder);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return;
    DWORD written = 0;
    if (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        FlushFileBuffers(file); // the holder text only helps a second process's message
}

} // namespace

JobLockAttempt JobLock::acquire(const std::filesystem::path& file)
{
    JobLockAttempt attempt;
    // Sharing for read and write lets a second process open the file and get as far as the lock
    // attempt.
    const HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        attempt.error = systemErrorText(GetLastError());
        return attempt;
    }
    OVERLAPPED range = lockRange();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        const DWORD error = GetLastError();
        // These codes mean another handle has the lock, so the caller gets a holder instead of an
        // error.
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            attempt.holder = parseJobLockHolder(readAll(handle));
        else
            attempt.error = systemErrorText(error);
        CloseHandle(handle);
        return attempt;
    }
    writeHolder(handle);
    attempt.lock = JobLock(reinterpret_cast<std::intptr_t>(handle));
    return attempt;
}

void JobLock::announce()
{
    if (m_handle != kNoHandle)
        writeHolder(asHandle(m_handle), m_announced);
}

void JobLock::release()
{
    if (m_handle == kNoHandle)
        return;
    const HANDLE handle = asHandle(m_handle);
    // Cleared first, so a second release does nothing.
    m_handle = kNoHandle;
    LARGE_INTEGER start{};
    // Must come before the unlock; afterwards it could wipe the text of the next holder.
    if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
        SetEndOfFile(handle); // the next reader finds no stale name
    OVERLAPPED range = lockRange();
    UnlockFileEx(handle, 0, 1, 0, &range);
    CloseHandle(handle);
}

} // namespace cvn::platform
