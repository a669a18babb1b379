#include "platform/file_copy.h"

#include "platform/file_ops.h"
#include "platform/windows/windows_text.h"

#include <windows.h>

namespace cvn::platform {

// CopyFileExW clones the blocks itself where the volume supports it (ReFS, Dev Drive)
// and otherwise copies inside the system; it replaces an existing target.
void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0))
        return;
    const DWORD code = GetLastError();
    throw FileSystemError(static_cast<int>(code), systemErrorText(code), "cannot copy");
}

} // namespace cvn::platform
