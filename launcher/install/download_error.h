#pragma once
// Which kind of download failure an error is. Only file-system errors can be more
// than a network problem: their system code (or, for codes the table does not know,
// a system text saying there is not enough space) tells a full disk, a refused
// permission and a file held open by another program apart.

#include "install/download_outcome.h"

#include <exception>
#include <string>
#include <string_view>

namespace cvn {

// Whose error codes: Windows' GetLastError() values or POSIX errno values.
enum class ErrorCodeFamily { windows, posix };

#ifdef _WIN32
inline constexpr ErrorCodeFamily kNativeErrorCodes = ErrorCodeFamily::windows;
#else
inline constexpr ErrorCodeFamily kNativeErrorCodes = ErrorCodeFamily::posix;
#endif

// code and text of a file-system error; text is the system's message, a space and the
// error's own message (any case).
//   Windows: 112, 39 -> diskFull; 5, 19, 225, 1920 -> permission; 32, 33 -> inUse.
//   POSIX: ENOSPC, EDQUOT -> diskFull; EACCES, EPERM, EROFS -> permission;
//          ETXTBSY, EBUSY -> inUse.
//   Either: a text containing "not enough space" -> diskFull; otherwise network.
DownloadFailure classifyFileSystemError(int code, std::string_view text,
                                        ErrorCodeFamily family = kNativeErrorCodes);

// Any error met during a run: a platform::FileSystemError by the rules above,
// everything else network.
DownloadFailure classifyError(const std::exception_ptr& error);

// Whether the error is the request layer's SlowConnectionSignal (a retry, never a
// failure).
bool isSlowConnectionSignal(const std::exception_ptr& error);

// The error's text for messages ("unknown error" for a non-standard exception).
std::string errorText(const std::exception_ptr& error);

} // namespace cvn
