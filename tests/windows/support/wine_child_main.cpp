// cvn_wine_child: the program the lane's tests start.
//   args <file> [argument...]   writes each argument the system's CommandLineToArgvW
//                               finds after <file> to <file>, UTF-8, each ended by NUL
//   handles <file> <handle> <path>  writes "1" when the handle value (hexadecimal) is
//                               open in this process on the file at <path>, else "0"
//   env <file> <name>...        writes each variable's value to <file>, each ended by NUL
//   hold-lock <file>            takes the job lock on <file>, prints "held" or
//                               "refused <pid> <program>", holds it until its input ends
//   wait                        prints "ready" and waits until its input ends
//   window-rect                 prints the host window's first rectangle, "x y width height"
//                               (as a program aware of each monitor's DPI, as the host is)
#include "platform/job_lock.h"
#include "platform/windows/host_window.h"
#include "platform/windows/windows_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void waitForInputEnd()
{
    char c = 0;
    DWORD got = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got > 0) {
    }
}

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Whether handle is open in this process on the file at path (a handle value that
// another object of this process happens to have does not count).
bool openOn(HANDLE handle, const std::wstring& path)
{
    DWORD flags = 0;
    if (!::GetHandleInformation(handle, &flags) || ::GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    wchar_t own[1024];
    wchar_t given[1024];
    const DWORD ownLength = ::GetFinalPathNameByHandleW(handle, own, 1024, 0);
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    const DWORD givenLength = file == INVALID_HANDLE_VALUE ? 0 : ::GetFinalPathNameByHandleW(file, given, 1024, 0);
    ::CloseHandle(file);
    return ownLength > 0 && ownLength == givenLength && std::wstring_view(own, ownLength) == std::wstring_view(given, givenLength);
}

} // namespace

int main()
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count < 2)
        return 2;
    std::vector<std::wstring> args(argv + 1, argv + count);
    ::LocalFree(argv);
    const std::wstring& mode = args[0];

    if (mode == L"args" && args.size() >= 2) {
        std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
        for (std::size_t i = 2; i < args.size(); ++i)
            out << cvn::platform::fromWide(args[i]) << '\0';
        return out.flush() ? 0 : 3;
    }
    if (mode == L"handles" && args.size() == 4) {
        std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
        const auto value = static_cast<std::uintptr_t>(std::wcstoull(args[2].c_str(), nullptr, 16));
        out << (openOn(reinterpret_cast<HANDLE>(value), args[3]) ? '1' : '0');
        return out.flush() ? 0 : 3;
    }
    if (mode == L"env" && args.size() >= 2) {
        std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
        for (std::size_t i = 2; i < args.size(); ++i) {
            wchar_t value[32768];
            const DWORD length = ::GetEnvironmentVariableW(args[i].c_str(), value, 32768);
            out << cvn::platform::fromWide(std::wstring_view(value, length)) << '\0';
        }
        return out.flush() ? 0 : 3;
    }
    if (mode == L"hold-lock" && args.size() == 2) {
        cvn::platform::JobLockAttempt attempt = cvn::platform::JobLock::acquire(args[1]);
        if (attempt.lock)
            say("held");
        else if (attempt.holder)
            say("refused " + std::to_string(attempt.holder->processId) + " " + attempt.holder->program);
        else
            say("error " + attempt.error);
        waitForInputEnd();
        return 0;
    }
    if (mode == L"window-rect") {
        ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        const cvn::platform::WindowRect rect = cvn::platform::initialWindowRect();
        say(std::to_string(rect.x) + " " + std::to_string(rect.y) + " " + std::to_string(rect.width) + " " +
            std::to_string(rect.height));
        return 0;
    }
    if (mode == L"wait") {
        say("ready");
        waitForInputEnd();
        return 0;
    }
    return 2;
}
