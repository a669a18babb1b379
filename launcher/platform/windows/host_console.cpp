#include "platform/windows/host_console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace cvn::platform {
namespace {

// The C streams onto the console, then the C++ streams in step with them again.
void reopenStandardStreams()
{
    FILE* stream = nullptr;
    const bool outputOpen = _wfreopen_s(&stream, L"CONOUT$", L"w", stdout) == 0;
    if (_wfreopen_s(&stream, L"CONOUT$", L"w", stderr) != 0 && outputOpen)
        _dup2(_fileno(stdout), _fileno(stderr));
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

} // namespace

HostConsole attachOrOpenConsole()
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        reopenStandardStreams();
        return HostConsole::attached;
    }
    if (!::IsDebuggerPresent() || !::AllocConsole())
        return HostConsole::none;
    reopenStandardStreams();
    return HostConsole::opened;
}

} // namespace cvn::platform
