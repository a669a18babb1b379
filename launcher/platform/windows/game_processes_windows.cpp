/*
 * Finds running processes by the full path of their program file and ends them. findProcess walks
 * a snapshot of all processes, compares file names first and opens a process for its full path
 * only when the name fits. terminateAll calls it again for each pass, so every round works from a
 * fresh snapshot. All process calls except Sleep go through the kernel32 table, which may hold
 * null entries.
 */
#include "platform/game_processes.h"

#include "platform/windows/kernel32_functions.h"
#include "platform/windows/windows_text.h"

#include <cwctype>
#include <string_view>

namespace cvn::platform {
namespace {

constexpr DWORD kQueryLimitedInformation = 0x1000;
// The synchronize right is what lets terminateAll wait on the same handle it terminates.
constexpr DWORD kSynchronizeAndTerminate = 0x00100001;
constexpr DWORD kImagePathCapacity = 1024;

// Closes a kernel32 handle on every path out of a scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid() && kernel32().closeHandle)
            kernel32().closeHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Both values must be tested: OpenProcess fails with null, a snapshot with
    // INVALID_HANDLE_VALUE.
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Backslashes only, lower case: how Windows compares file names.
std::wstring comparable(std::wstring path)
{
    for (wchar_t& c : path)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    return path;
}

std::wstring lastComponent(const std::wstring& path)
{
    // "c:\games\a.exe" gives "a.exe"; the path must already have backslashes only, as comparable
    // leaves it.
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::optional<std::wstring> imagePathOf(DWORD id)
{
    const Kernel32Functions& k = kernel32();
    const Handle process(k.openProcess(kQueryLimitedInformation, FALSE, id));
    if (!process.valid())
        return std::nullopt;
    std::wstring buffer(kImagePathCapacity, L'\0');
    DWORD length = kImagePathCapacity;
    // On input length is the room in the buffer, on return the characters written without the NUL.
    // A longer path fails and the process then counts as no match.
    if (!k.queryFullProcessImageName(process.get(), 0, buffer.data(), &length))
        return std::nullopt;
    buffer.resize(length);
    return buffer;
}

bool bound(const Kernel32Functions& k)
{
    // The disk space function is left out because nothing here calls it.
    return k.createToolhelp32Snapshot && k.process32First && k.process32Next && k.openProcess &&
           k.queryFullProcessImageName && k.terminateProcess && k.waitForSingleObject && k.closeHandle;
}

} // namespace

std::optional<ProcessId> findProcess(const std::string& imagePath)
{
    const Kernel32Functions& k = kernel32();
    if (!bound(k) || imagePath.empty())
        return std::nullopt;
    const std::wstring target = comparable(toWide(imagePath));
    const std::wstring targetName = lastComponent(target);
    const Handle snapshot(k.createToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return std::nullopt;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = k.process32First(snapshot.get(), &entry); more; more = k.process32Next(snapshot.get(), &entry)) {
        // The snapshot holds bare file names, so this cheap test spares opening unrelated
        // processes.
        if (comparable(entry.szExeFile) != targetName)
            continue;
        const std::optional<std::wstring> path = imagePathOf(entry.th32ProcessID);
        // A process that cannot be opened or has ended since the snapshot yields no path and is
        // passed over.
        if (path && comparable(*path) == target)
            return static_cast<ProcessId>(entry.th32ProcessID);
    }
    return std::nullopt;
}

int terminateAll(const std::string& imagePath, const TerminationLimits& limits)
{
    const Kernel32Functions& k = kernel32();
    int ended = 0;
    for (int pass = 0; pass < limits.maxProcesses; ++pass) {
        // Also empty when a kernel32 function is missing, so the calls below need no null checks.
        const std::optional<ProcessId> id = findProcess(imagePath);
        if (!id)
            break;
        const Handle process(k.openProcess(kSynchronizeAndTerminate, FALSE, *id));
        if (!process.valid())
            break;
        if (!k.terminateProcess(process.get(), 1))
            break;
        const auto step = static_cast<DWORD>(limits.pollStep.count());
        // Termination finishes asynchronously, so this polls: with exitWait 1000 ms and pollStep
        // 100 ms it checks at most ten times.
        for (std::chrono::milliseconds waited{0}; waited < limits.exitWait; waited += limits.pollStep) {
            if (k.waitForSingleObject(process.get(), 0) != WAIT_TIMEOUT)
                break;
            ::Sleep(step);
        }
        ++ended;
    }
    return ended;
}

} // namespace cvn::platform
