// cvn_wine_child: the program the lane's tests start.
//   args <file> [argument...]   writes each argument the system's CommandLineToArgvW
//                               finds after <file> to <file>, UTF-8, each ended by NUL
//   handles <file> <handle>...  writes "1" for each handle value (hexadecimal) that is
//                               open in this process, "0" for one that is not
//   hold-lock <file>            takes the job lock on <file>, prints "held" or
//                               "refused <pid> <program>", holds it until its input ends
//   wait                        prints "ready" and waits until its input ends
#include "platform/job_lock.h"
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
    if (mode == L"handles" && args.size() >= 2) {
        std::ofstream out(std::filesystem::path(args[1]), std::ios::binary);
        for (std::size_t i = 2; i < args.size(); ++i) {
            const auto value = static_cast<std::uintptr_t>(std::wcstoull(args[i].c_str(), nullptr, 16));
            DWORD flags = 0;
            out << (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? '1' : '0');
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
    if (mode == L"wait") {
        say("ready");
        waitForInputEnd();
        return 0;
    }
    return 2;
}
