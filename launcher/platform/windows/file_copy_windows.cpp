#include "platform/file_copy.h"

#include "platform/file_ops.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace cvn::platform {
namespace {

// CopyFileExW calls this after each piece it copied (and before the first): a stop
// cancels the copy, and the system deletes the part it made.
DWORD CALLBACK askWhetherToStop(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                                HANDLE, LPVOID data)
{
    const auto& stopped = *static_cast<const std::function<bool()>*>(data);
    return stopped() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

} // namespace

// CopyFileExW clones the blocks itself where the volume supports it (ReFS, Dev Drive)
// and otherwise copies inside the system; it replaces an existing target. It also
// copies the source's attributes: a read-only game file would give a read-only copy,
// which neither the flush before its placement (it opens the file for writing) nor a
// later copy over it could open. The target is made a plain file before and after.
bool copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to,
                     const std::function<bool()>& stopped)
{
    if (stopped())
        return false;
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL); // a read-only partial left earlier
    auto* asked = const_cast<std::function<bool()>*>(&stopped);
    if (CopyFileExW(from.c_str(), to.c_str(), askWhetherToStop, asked, nullptr, 0) &&
        ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL))
        return true;
    const DWORD code = GetLastError();
    if (code == ERROR_REQUEST_ABORTED)
        return false;
    throw FileSystemError(static_cast<int>(code), systemErrorText(code), "cannot copy");
}

} // namespace cvn::platform
