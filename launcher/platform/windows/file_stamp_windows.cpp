#include "platform/file_stamp.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <system_error>

#include "platform/windows/windows_text.h"

namespace cvn::platform {
namespace {

constexpr int kGetFileExInfoStandard = 0;
constexpr DWORD kDirectory = 0x10;
constexpr DWORD kReparsePoint = 0x400;

using GetFileAttributesExWFn = BOOL(WINAPI*)(LPCWSTR, int, LPVOID);

GetFileAttributesExWFn getFileAttributesEx()
{
    static const auto function = reinterpret_cast<GetFileAttributesExWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileAttributesExW")));
    return function;
}

std::uint64_t joined(DWORD high, DWORD low)
{
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Size and modification time of the file a reparse point leads to.
std::optional<std::string> targetStamp(const std::wstring& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (!fs::is_regular_file(target, ec))
        return std::nullopt;
    const auto size = fs::file_size(target, ec);
    if (ec)
        return std::nullopt;
    const auto written = fs::last_write_time(target, ec);
    if (ec)
        return std::nullopt;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::file_clock::to_sys(written).time_since_epoch())
                            .count();
    return formatFileStamp(size, micros, 0);
}

} // namespace

std::optional<std::string> fileStamp(const std::string& fullPath)
{
    const auto query = getFileAttributesEx();
    if (!query)
        return std::nullopt;
    const std::wstring path = toWide(stampQueryPath(fullPath));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (query(path.c_str(), kGetFileExInfoStandard, &data) == 0)
        return std::nullopt;
    if (data.dwFileAttributes & kDirectory)
        return std::nullopt;
    if (data.dwFileAttributes & kReparsePoint)
        return targetStamp(path);
    const std::uint64_t written = joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    const std::uint64_t created = joined(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
    return formatFileStamp(joined(data.nFileSizeHigh, data.nFileSizeLow), microsFromFileTime(written),
                           microsFromFileTime(created));
}

} // namespace cvn::platform
