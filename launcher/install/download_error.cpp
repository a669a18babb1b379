#include "install/download_error.h"

#include "core/paths.h"
#include "install/slow_connection.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <cerrno>

namespace cvn {
namespace {

bool among(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

DownloadFailure classifyFileSystemError(int code, std::string_view text, bool creating, ErrorCodeFamily family)
{
    const bool saysNoSpace = asciiLower(text).find("not enough space") != std::string::npos;
    if (family == ErrorCodeFamily::windows) {
        if (among(code, {112, 39}) || saysNoSpace)
            return DownloadFailure::diskFull;
        if (among(code, {32, 33}))
            return DownloadFailure::inUse;
        // 5 access denied, 19 write-protected, 21 drive not ready (unplugged), 123 a
        // name refused, 161 a bad path, 183 a file where a folder should be, 206 a name
        // too long, 223 a file too large for the file system, 225 held back by an
        // antivirus, 267 not a folder, 1920 the file cannot be accessed; while creating,
        // 2 and 3: a folder on the way is not there.
        if (among(code, {5, 19, 21, 123, 161, 183, 206, 223, 225, 267, 1920}) || (creating && among(code, {2, 3})))
            return DownloadFailure::permission;
        return DownloadFailure::network;
    }
    if (among(code, {ENOSPC, EDQUOT}) || saysNoSpace)
        return DownloadFailure::diskFull;
    if (among(code, {ETXTBSY, EBUSY}))
        return DownloadFailure::inUse;
    // Refused, read-only, a file on the way or a folder where a file goes, a loop of
    // links, a name too long or refused by the file system, a file too large for it;
    // while creating, a folder on the way that is not there (and cannot be made).
    if (among(code, {EACCES, EPERM, EROFS, ENOTDIR, EISDIR, EEXIST, ELOOP, ENAMETOOLONG, EINVAL, EILSEQ, EFBIG})
        || (creating && code == ENOENT))
        return DownloadFailure::permission;
    return DownloadFailure::network;
}

DownloadFailure classifyError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileSystemError& fileError) {
        return classifyFileSystemError(fileError.code(), fileError.systemText() + " " + fileError.what(),
                                       fileError.creating());
    } catch (...) {
        return DownloadFailure::network;
    }
}

bool isSlowConnectionSignal(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SlowConnectionSignal&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace cvn
