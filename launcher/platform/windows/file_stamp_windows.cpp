/*
 * Builds a stamp from a file's size, write time and creation time. Both fileStamp and the folder
 * reader end in stampOf, which gets the attributes in one call, refuses folders and sends reparse
 * points through std::filesystem instead. Any failure there gives no stamp. The reader overwrites
 * one scratch string on each read, so threads must not use the same reader at once.
 */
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
    // Looked up on the first call and kept; the initialisation of a local static is thread-safe.
    static const auto function = reinterpret_cast<GetFileAttributesExWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFileAttributesExW")));
    return function;
}

std::uint64_t joined(DWORD high, DWORD low)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Size and modification time of the file a reparse point leads to.
std::optional<StampText> targetStamp(const std::wstring& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // This follows links, so a dead link or one that leads to a folder gives no stamp.
    if (!fs::is_regular_file(target, ec))
        return std::nullopt;
    const auto size = fs::file_size(target, ec);
    if (ec)
        return std::nullopt;
    const auto written = fs::last_write_time(target, ec);
    if (ec)
        return std::nullopt;
    // to_sys moves the time from the file clock's epoch to that of the system clock before it is
    // counted in microseconds.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::file_clock::to_sys(written).time_since_epoch())
                            .count();
    // std::filesystem offers no creation time, so 0 takes its place.
    return StampText(size, micros, 0);
}

std::optional<StampText> stampOf(const std::string& fullPath)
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
    // The attributes describe the link itself, so its size and times would not change with the
    // target's content.
    if (data.dwFileAttributes & kReparsePoint)
        return targetStamp(path);
    const std::uint64_t written = joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
    const std::uint64_t created = joined(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
    return StampText(joined(data.nFileSizeHigh, data.nFileSizeLow), microsFromFileTime(written),
                     microsFromFileTime(created));
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

std::optional<std::string> fileStamp(const std::string& fullPath)
{
    const auto stamp = stampOf(fullPath);
    return stamp ? std::optional<std::string>(stamp->view()) : std::nullopt;
}

// GetFileAttributesExW takes whole paths, so the reader only saves building them anew.
FolderStampReader::FolderStampReader(std::string gameFolder) : m_gameFolder(std::move(gameFolder)) {}

FolderStampReader::~FolderStampReader() = default;

std::optional<StampText> FolderStampReader::read(std::string_view relativePath)
{
    // Assigning to the kept string can reuse its memory from one read to the next.
    m_scratch = m_gameFolder;
    if (!m_scratch.empty() && !isSeparator(m_scratch.back()))
        m_scratch += '\\';
    const std::size_t start = m_scratch.size();
    m_scratch += relativePath;
    // Only the relative part is converted: "C:\Games" with "data/a.bin" becomes
    // "C:\Games\data\a.bin", while slashes within the game folder stay as given.
    for (std::size_t i = start; i < m_scratch.size(); ++i)
        if (m_scratch[i] == '/')
            m_scratch[i] = '\\';
    return stampOf(m_scratch);
}

} // namespace cvn::platform
