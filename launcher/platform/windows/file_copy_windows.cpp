#include "platform/file_copy.h"

#include "platform/file_ops.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace cvn::platform {

// CopyFileExW clones the blocks itself where the volume supports it (ReFS, Dev Drive)
// and otherwise copies inside the system; it replaces an existing target. It also
// copies the source's attributes: a read-only game file would give a read-only copy,
// which neither the flush before its placement (it opens the file for writing) nor a
// later copy over it could open. The target is made a plain file before and after.
void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to)
{
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL); // a read-only partial left earlier
    if (CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0) &&
        ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL))
        return;
    const DWORD code = GetLastError();
    throw FileSystemError(static_cast<int>(code), systemErrorText(code), "cannot copy");
}

} // namespace cvn::platform
