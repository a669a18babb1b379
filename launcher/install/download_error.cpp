/*
 * Turns a caught exception into a failure kind, a yes or no about the slow-connection signal, or a
 * text. The functions that take an exception pointer rethrow it and let the catch clauses find the
 * type, so the pointer must hold an exception. Only a file-system error goes on to the code
 * tables.
 */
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

DownloadFailure classifyFileSystemError(int code, std::string_view text, ErrorCodeFamily family)
{
    // Tested together with the disk-full codes and before the other groups, so the phrase wins
    // over a known code: Windows code 5 with this text gives diskFull, not permission.
    const bool saysNoSpace = asciiLower(text).find("not enough space") != std::string::npos;
    if (family == ErrorCodeFamily::windows) {
        if (among(code, {112, 39}) || saysNoSpace)
            return DownloadFailure::diskFull;
        if (among(code, {5, 19, 225, 1920}))
            return DownloadFailure::permission;
        if (among(code, {32, 33}))
            return DownloadFailure::inUse;
        return DownloadFailure::network;
    }
    if (among(code, {ENOSPC, EDQUOT}) || saysNoSpace)
        return DownloadFailure::diskFull;
    if (among(code, {EACCES, EPERM, EROFS}))
        return DownloadFailure::permission;
    if (among(code, {ETXTBSY, EBUSY}))
        return DownloadFailure::inUse;
    return DownloadFailure::network;
}

DownloadFailure classifyError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::FileSystemError& fileError) {
        // Both texts are joined so that the phrase is found whichever of them carries it.
        return classifyFileSystemError(fileError.code(), fileError.systemText() + " " + fileError.what());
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
