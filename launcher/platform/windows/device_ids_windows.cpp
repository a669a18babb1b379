/*
 * Reads three identifiers of the computer: the firmware UUID, the serial number of the disk behind
 * the system volume, and the registry's machine GUID. Each public function stands alone: it looks
 * up the system functions it needs by name, fetches raw data and hands it to a parser or a text
 * conversion. A missing function, a failed call or a standard exception, such as a failed
 * allocation, gives no value. The disk serial takes two steps, since the volume must first tell
 * which physical disk to query.
 */
#include "platform/device_ids.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/smbios.h"
#include "platform/storage_descriptor.h"
#include "platform/windows/environment.h"
#include "platform/windows/windows_text.h"

namespace cvn::platform {
namespace {

constexpr DWORD kRawSmbiosProvider = 0x52534D42; // 'RSMB'
constexpr DWORD kGetVolumeDiskExtents = 0x00560000;
constexpr DWORD kStorageQueryProperty = 0x002D1400;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kExtentsBufferSize = 1024;
constexpr DWORD kDescriptorBufferSize = 4096;
constexpr DWORD kPropertyQuerySize = 12; // StorageDeviceProperty, PropertyStandardQuery, no parameters
constexpr DWORD kMachineGuidBufferBytes = 256;
constexpr DWORD kRestrictToRegSz = 0x00000002; // RRF_RT_REG_SZ

using GetSystemFirmwareTableFn = UINT(WINAPI*)(DWORD, DWORD, PVOID, DWORD);
using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using DeviceIoControlFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CloseHandleFn = BOOL(WINAPI*)(HANDLE);
using RegGetValueWFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);

// The functions are looked up when first needed; advapi32 is loaded from the system
// folder only, never from the launcher's or the working folder.
template <typename Function>
Function bind(HMODULE module, const char* name)
{
    if (!module)
        return nullptr;
    // The step through void* avoids a compiler warning about casting between unlike function
    // types. The result is null when the module lacks the name, so callers test it before use.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HMODULE kernel32()
{
    // This adds no reference to the module, so there is nothing to release.
    return GetModuleHandleW(L"kernel32.dll");
}

HMODULE advapi32()
{
    return LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::wstring_view trimmed(std::wstring_view text)
{
    constexpr std::wstring_view kWhiteSpace = L" \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Closes the handle on every way out.
class DeviceHandle {
public:
    DeviceHandle(HANDLE handle, CloseHandleFn close) : m_handle(handle), m_close(close) {}
    ~DeviceHandle()
    {
        if (valid())
            m_close(m_handle);
    }
    // A copy would close the same handle a second time.
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null; both count as no handle.
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
    CloseHandleFn m_close;
};

struct DiskFunctions {
    CreateFileWFn createFile = nullptr;
    DeviceIoControlFn deviceIoControl = nullptr;
    CloseHandleFn closeHandle = nullptr;
};

DeviceHandle openDevice(const DiskFunctions& functions, const std::wstring& path)
{
    // Access 0 is enough to query a device without the right to read or write its data. The object
    // is built directly in the caller's variable, which is why this works although DeviceHandle
    // cannot be copied.
    return DeviceHandle(
        functions.createFile(path.c_str(), 0, kShareReadWrite, nullptr, OPEN_EXISTING, 0, nullptr),
        functions.closeHandle);
}

// The physical disk that holds the system volume; 0 when it cannot be told.
DWORD systemDiskNumber(const DiskFunctions& functions)
{
    const std::wstring drive = environmentVariable(L"SystemDrive").value_or(L"C:");
    // The path has the form \\.\C: with no closing backslash, which opens the volume itself; with
    // one it would name the root folder.
    const DeviceHandle volume = openDevice(functions, L"\\\\.\\" + drive);
    if (!volume.valid())
        return 0;
    std::vector<unsigned char> extents(kExtentsBufferSize, 0);
    DWORD returned = 0;
    if (!functions.deviceIoControl(volume.get(), kGetVolumeDiskExtents, nullptr, 0, extents.data(),
                                   kExtentsBufferSize, &returned, nullptr))
        return 0;
    DWORD count = 0;
    DWORD diskNumber = 0;
    // The extent count is at byte 0 and the first extent, which begins with its disk number, is at
    // byte 8 after padding. For a volume spread over several disks, the first extent decides.
    std::memcpy(&count, extents.data(), sizeof count);
    std::memcpy(&diskNumber, extents.data() + 8, sizeof diskNumber);
    return count != 0 ? diskNumber : 0;
}

} // namespace

std::optional<std::string> firmwareUuid()
{
    try {
        const auto getTable = bind<GetSystemFirmwareTableFn>(kernel32(), "GetSystemFirmwareTable");
        if (!getTable)
            return std::nullopt;
        // The first call, with no buffer, answers the size needed; the second one fills the
        // buffer.
        const UINT needed = getTable(kRawSmbiosProvider, 0, nullptr, 0);
        if (needed == 0)
            return std::nullopt;
        std::string table(needed, '\0');
        const UINT written = getTable(kRawSmbiosProvider, 0, table.data(), needed);
        if (written == 0)
            return std::nullopt;
        // The second answer can exceed the buffer if the table grew in between, so the length is
        // capped at needed.
        table.resize(written < needed ? written : needed);
        return smbiosSystemUuid(table);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> systemDiskSerial()
{
    try {
        const HMODULE module = kernel32();
        const DiskFunctions functions{bind<CreateFileWFn>(module, "CreateFileW"),
                                      bind<DeviceIoControlFn>(module, "DeviceIoControl"),
                                      bind<CloseHandleFn>(module, "CloseHandle")};
        // All three are checked here because the helpers call them without a test of their own.
        if (!functions.createFile || !functions.deviceIoControl || !functions.closeHandle)
            return std::nullopt;
        const DWORD diskNumber = systemDiskNumber(functions);
        const DeviceHandle disk = openDevice(functions, L"\\\\.\\PhysicalDrive" + std::to_wstring(diskNumber));
        if (!disk.valid())
            return std::nullopt;
        // StorageDeviceProperty and PropertyStandardQuery are both 0, so a zeroed buffer is
        // already the complete query.
        std::vector<unsigned char> query(kPropertyQuerySize, 0);
        std::string descriptor(kDescriptorBufferSize, '\0');
        DWORD returned = 0;
        if (!functions.deviceIoControl(disk.get(), kStorageQueryProperty, query.data(), kPropertyQuerySize,
                                       descriptor.data(), kDescriptorBufferSize, &returned, nullptr))
            return std::nullopt;
        // The whole buffer is passed on. It began as zeros, so a serial text is still ended by a
        // zero byte where the filled part stops.
        return storageDescriptorSerial(descriptor);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> machineGuid()
{
    try {
        const auto getValue = bind<RegGetValueWFn>(advapi32(), "RegGetValueW");
        if (!getValue)
            return std::nullopt;
        std::wstring buffer(kMachineGuidBufferBytes / sizeof(wchar_t), L'\0');
        // The size is in bytes while the string counts characters: 256 bytes are 128 wchar_t. A
        // longer value makes the call fail and gives none.
        DWORD size = kMachineGuidBufferBytes;
        if (getValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid", kRestrictToRegSz,
                     nullptr, buffer.data(), &size)
            != ERROR_SUCCESS)
            return std::nullopt;
        // Going through c_str() stops at the first null; otherwise the unused tail of the buffer
        // would count as text and defeat the trimming.
        const std::wstring_view value = trimmed(std::wstring_view(buffer.c_str()));
        if (value.empty())
            return std::nullopt;
        return fromWide(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace cvn::platform
