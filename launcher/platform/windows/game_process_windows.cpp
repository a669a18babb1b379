#include "platform/game_process.h"

#include "platform/windows/attribute_list.h"
#include "platform/windows/windows_text.h"
#include "platform/windows_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <cwctype>

namespace cvn::platform {

class RunningGame {
public:
    RunningGame(HANDLE process, HANDLE output) : m_process(process), m_output(output) {}
    ~RunningGame()
    {
        ::CloseHandle(m_process);
        ::CloseHandle(m_output);
    }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    HANDLE process() const { return m_process; }
    HANDLE output() const { return m_output; }

private:
    HANDLE m_process;
    HANDLE m_output;
};

namespace {

std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The launcher's environment block without the variables that the launch sets
// (names compare without letter case, as Windows does), then those; each entry ends
// with a NUL and the block with one more.
std::wstring environmentBlockFor(const GameLaunch& launch)
{
    std::vector<std::wstring> replaced;
    for (const auto& [name, value] : launch.extraEnvironment)
        replaced.push_back(upper(toWide(name)));
    std::wstring block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; entry && *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring text(entry);
        // Entries such as "=C:=C:\\games" start with "=": their name runs to the second one.
        const std::size_t equals = text.find(L'=', 1);
        const std::wstring name = upper(text.substr(0, equals));
        bool drop = false;
        for (const std::wstring& r : replaced)
            drop = drop || r == name;
        if (!drop)
            block += text + L'\0';
    }
    if (strings)
        ::FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : launch.extraEnvironment)
        block += toWide(name) + L'=' + toWide(value) + L'\0';
    block += L'\0';
    return block;
}

} // namespace

GameStart startGame(const GameLaunch& launch)
{
    GameStart result;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!::CreatePipe(&outputRead, &outputWrite, &inheritable, 0)) {
        result.error = systemErrorText(::GetLastError());
        return result;
    }
    ::SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                               0, nullptr);
    auto closeAll = [&] {
        ::CloseHandle(outputWrite);
        if (nul != INVALID_HANDLE_VALUE)
            ::CloseHandle(nul);
    };
    // Only the game's own standard handles are inherited, even while another thread
    // of the launcher makes inheritable handles of its own.
    HANDLE inherited[] = {outputWrite, nul};
    AttributeList attributes;
    if (nul == INVALID_HANDLE_VALUE || !attributes.initialise(1)
        || !::UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                        sizeof inherited, nullptr, nullptr)) {
        result.error = systemErrorText(::GetLastError());
        closeAll();
        ::CloseHandle(outputRead);
        return result;
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = outputWrite;
    startup.StartupInfo.hStdError = outputWrite;
    startup.lpAttributeList = attributes.get();

    const std::wstring program = launch.program.wstring();
    std::wstring commandLine = toWide(windowsCommandLine(fromWide(program), launch.arguments));
    std::wstring environment = environmentBlockFor(launch);
    const std::wstring folder = launch.workingFolder.wstring();
    PROCESS_INFORMATION process{};
    const BOOL created = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                          environment.data(), folder.c_str(), &startup.StartupInfo, &process);
    const DWORD createError = ::GetLastError();
    closeAll(); // the game holds the only write end now
    if (!created) {
        ::CloseHandle(outputRead);
        result.error = systemErrorText(createError);
        return result;
    }
    ::CloseHandle(process.hThread);
    result.game = std::make_shared<RunningGame>(process.hProcess, outputRead);
    return result;
}

void waitForGameExit(RunningGame& game)
{
    // The output is read only when some is waiting, so a game that hands the pipe to
    // a program of its own still counts as ended when its own process ends.
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        while (::PeekNamedPipe(game.output(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            DWORD count = 0;
            const DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
            if (!::ReadFile(game.output(), buffer, wanted, &count, nullptr) || count == 0)
                break;
            available = 0;
        }
        const DWORD waited = ::WaitForSingleObject(game.process(), 200);
        if (waited != WAIT_TIMEOUT)
            return;
    }
}

} // namespace cvn::platform
