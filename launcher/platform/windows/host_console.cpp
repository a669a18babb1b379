#include "platform/windows/host_console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace cvn::platform {
namespace {

// A stream the C runtime could not connect at start (a window program has none).
bool unconnected(FILE* stream)
{
    return _fileno(stream) < 0;
}

// The C streams onto the console (all of them, or only those that go nowhere, so that
// an output the parent redirected to a file stays there), then the C++ streams in step
// with them again.
void reopenStandardStreams(bool onlyUnconnected)
{
    FILE* stream = nullptr;
    const bool reopenOutput = !onlyUnconnected || unconnected(stdout);
    const bool reopenError = !onlyUnconnected || unconnected(stderr);
    const bool outputOpen = !reopenOutput || _wfreopen_s(&stream, L"CONOUT$", L"w", stdout) == 0;
    if (reopenError && _wfreopen_s(&stream, L"CONOUT$", L"w", stderr) != 0 && outputOpen)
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
        reopenStandardStreams(true);
        return HostConsole::attached;
    }
    if (!::IsDebuggerPresent() || !::AllocConsole())
        return HostConsole::none;
    reopenStandardStreams(false);
    return HostConsole::opened;
}

} // namespace cvn::platform
