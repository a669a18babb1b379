#pragma once
// Which kind of download failure an error is. Only file-system errors can be more
// than a network problem: their system code (or, for codes the table does not know,
// a system text saying there is not enough space) tells a full disk, a file held open
// by another program and a game folder the launcher cannot create or write in apart.
// The last is `permission` whatever the reason (access refused, a read-only disk, a
// folder that cannot exist, a name the file system refuses): retrying cannot mend it,
// so the job stops and waits for the player.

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
// error's own message (any case); creating: the call was making a folder or file, so
// a name not found is a folder on the way that cannot be there (otherwise it is a
// file that went meanwhile, which the next attempt makes again: network).
//   Windows: 112, 39 -> diskFull; 32, 33 -> inUse;
//            5, 19, 21, 123, 161, 183, 206, 223, 225, 267, 1920 -> permission,
//            and 2, 3 while creating.
//   POSIX: ENOSPC, EDQUOT -> diskFull; ETXTBSY, EBUSY -> inUse;
//          EACCES, EPERM, EROFS, ENOTDIR, EISDIR, EEXIST, ELOOP, ENAMETOOLONG, EINVAL,
//          EILSEQ, EFBIG -> permission, and ENOENT while creating.
//   Either: a text containing "not enough space" -> diskFull; otherwise network.
DownloadFailure classifyFileSystemError(int code, std::string_view text, bool creating,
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
