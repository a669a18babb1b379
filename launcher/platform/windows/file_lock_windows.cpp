#include "platform/file_lock.h"

#include "platform/windows/windows_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <utility>

namespace cvn::platform {

FileLock FileLock::waitFor(const std::filesystem::path& file, std::string* error)
{
    const HANDLE handle = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (error)
            *error = systemErrorText(GetLastError());
        return FileLock();
    }
    // The lock belongs to this handle: another handle of this process waits as well.
    OVERLAPPED range{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range)) {
        if (error)
            *error = systemErrorText(GetLastError());
        CloseHandle(handle);
        return FileLock();
    }
    return FileLock(reinterpret_cast<std::intptr_t>(handle));
}

void FileLock::release()
{
    if (m_handle == kNoHandle)
        return;
    const HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(m_handle, kNoHandle));
    OVERLAPPED range{};
    UnlockFileEx(handle, 0, 1, 0, &range);
    CloseHandle(handle);
}

} // namespace cvn::platform
