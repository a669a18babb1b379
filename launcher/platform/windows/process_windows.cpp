/*
 * Starts other programs in two ways and finds the path of the running one. runProcess resolves the
 * name, connects the child to a pipe and the NUL device, collects its output and blocks until it
 * ends. startDetached takes a full path, connects nothing and returns at once. Both report a
 * failed start in the result's error text, and both pass the program path separately from the
 * command line.
 */
#include "platform/process.h"

#include "platform/windows/attribute_list.h"
#include "platform/windows/environment.h"
#include "platform/windows/windows_text.h"
#include "platform/windows_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <optional>

namespace cvn::platform {
namespace {

// Owns one handle and closes it on every return path. Null is the single empty state, so the
// INVALID_HANDLE_VALUE that CreateFileW returns on failure is turned into null.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return m_handle; }
    // For calls that write a handle through a pointer; closes the old one first so it does not
    // leak.
    HANDLE* out() { reset(); return &m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void reset()
    {
        if (m_handle)
            ::CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

bool isFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A program named without a folder is looked up on PATH only: unlike CreateProcessW's
// own search, never in the current folder, where anyone could have left a "reg.exe".
std::optional<std::wstring> resolveProgram(const std::string& program)
{
    const std::wstring name = toWide(program);
    // A name with a folder or drive is used as given, without checking that it exists.
    if (name.find_first_of(L"\\/:") != std::wstring::npos)
        return name;
    const bool hasExtension = name.find(L'.') != std::wstring::npos;
    const std::wstring path = environmentVariable(L"PATH").value_or(L"");
    std::size_t start = 0;
    // For "a;b" (size 3) start goes 0, 2, 4 and the loop ends; stepping past the end is what stops
    // it after the last entry.
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(start, end - start);
        start = end + 1;
        // PATH entries may be quoted, but the quotes are not part of the folder name.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        // An empty entry, as in "a;;b", would otherwise turn into the root of the current drive.
        if (folder.empty())
            continue;
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        // "reg" tries "reg.exe" in each folder before plain "reg"; a name with a dot is tried only
        // as written.
        if (!hasExtension && isFile(folder + name + L".exe"))
            return folder + name + L".exe";
        if (isFile(folder + name))
            return folder + name;
    }
    return std::nullopt;
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    ProcessResult result;
    const auto executable = resolveProgram(program);
    if (!executable) {
        result.error = "program not found: " + program;
        return result;
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    OwnedHandle outputRead;
    OwnedHandle outputWrite;
    // The pipe makes both ends inheritable, so the read end is taken back: it belongs to the
    // launcher alone.
    if (!::CreatePipe(outputRead.out(), outputWrite.out(), &inheritable, 0)
        || !::SetHandleInformation(outputRead.get(), HANDLE_FLAG_INHERIT, 0)) {
        result.error = systemErrorText(::GetLastError());
        return result;
    }
    // The child reads nothing and its error output is dropped: the launcher is a
    // window, not a console, and only the standard output is ever used.
    OwnedHandle nul(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!nul) {
        result.error = systemErrorText(::GetLastError());
        return result;
    }

    // Only these two handles reach the child, even while another thread creates
    // inheritable handles of its own.
    HANDLE inherited[] = {outputWrite.get(), nul.get()};
    AttributeList attributes;
    if (!attributes.initialise(1)
        || !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                        sizeof inherited, nullptr, nullptr)) {
        result.error = systemErrorText(::GetLastError());
        return result;
    }

    STARTUPINFOEXW startup{};
    // The size of the extended structure, together with EXTENDED_STARTUPINFO_PRESENT, tells
    // Windows that the attribute list follows.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul.get();
    startup.StartupInfo.hStdOutput = outputWrite.get();
    startup.StartupInfo.hStdError = nul.get();
    startup.lpAttributeList = attributes.get();

    // Not const, because CreateProcessW may write into the command line buffer.
    std::wstring commandLine = toWide(windowsCommandLine(fromWide(*executable), arguments));
    PROCESS_INFORMATION process{};
    // Handle inheritance must be TRUE for the handle list to work; the list then narrows it to the
    // two handles.
    const BOOL created = ::CreateProcessW(executable->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                          &startup.StartupInfo, &process);
    // Saved before the resets below, since closing handles may change the last error.
    const DWORD createError = ::GetLastError();
    outputWrite.reset(); // the child holds the only write end now: its exit ends the reads
    nul.reset();
    if (!created) {
        result.error = systemErrorText(createError);
        return result;
    }
    OwnedHandle processHandle(process.hProcess);
    OwnedHandle threadHandle(process.hThread);
    result.started = true;

    char buffer[4096];
    DWORD count = 0;
    // Output is drained before the wait: a child that fills the pipe would block on writing and
    // never exit. Once the last write end closes, ReadFile fails and the loop ends.
    while (::ReadFile(outputRead.get(), buffer, sizeof buffer, &count, nullptr) && count > 0)
        result.standardOutput.append(buffer, count);

    ::WaitForSingleObject(processHandle.get(), INFINITE);
    DWORD exitCode = 0;
    // A non-zero exit code is not an error here; started stays true and the caller judges the
    // code.
    if (::GetExitCodeProcess(processHandle.get(), &exitCode))
        result.exitCode = static_cast<int>(exitCode);
    return result;
}

DetachedStart startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    DetachedStart result;
    const std::wstring executable = program.wstring();
    std::wstring commandLine = toWide(windowsCommandLine(fromWide(executable), arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handle is inherited and the program gets no console: it outlives the
    // launcher, which ends right after starting it.
    const BOOL created = ::CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                                          &process);
    if (!created) {
        result.error = systemErrorText(::GetLastError());
        return result;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Says only that the process was created, not that it went on to run well. Closing its handles
    // above does not end it.
    result.started = true;
    return result;
}

// Gives an empty path when Windows cannot supply the name.
std::filesystem::path currentExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A name that does not fit returns the full buffer size, so only a smaller length proves
        // it complete. The buffer grows 260, 520, 1040 and so on until it fits.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2); // the name was cut short
    }
}

} // namespace cvn::platform
