/*
 * Starts a program with pipes in place of its standard streams and keeps the test's ends of them
 * with the process handle. Tests read its reports line by line; closing its input is the sign to
 * leave. The destructor gives that sign first, then waits, and terminates only a child that stays.
 * If a pipe or the start fails, the process handle stays null, and waiting gives -1.
 */
#include "support/child_process.h"

#include "platform/process.h"
#include "platform/windows/windows_text.h"
#include "platform/windows_command_line.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::test {

std::filesystem::path childProgram()
{
    return platform::currentExecutablePath().parent_path() / L"cvn_wine_child.exe";
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    // The last member makes the pipe handles inheritable, which the child's ends must be.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The child's ends, both closed here after the start. A write end left open in this process
    // would keep readLine from ever seeing the end of the output.
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!::CreatePipe(&inputRead, reinterpret_cast<HANDLE*>(&m_input), &inheritable, 0))
        return;
    if (!::CreatePipe(reinterpret_cast<HANDLE*>(&m_output), &outputWrite, &inheritable, 0)) {
        ::CloseHandle(inputRead);
        // The input end already made stays in m_input, and the destructor closes it.
        return;
    }
    ::SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    // Not const, because CreateProcessW may write into the command line it is given.
    std::wstring commandLine =
        platform::toWide(platform::windowsCommandLine(platform::fromWide(program.wstring()), arguments));
    PROCESS_INFORMATION process{};
    // TRUE passes on every inheritable handle of this process, not only the pipe ends; the handle
    // tests use that as their counter-check.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process)) {
        ::CloseHandle(process.hThread);
        // While this handle is open, Windows does not give the process id to another process.
        m_process = process.hProcess;
        m_id = process.dwProcessId;
    }
    ::CloseHandle(inputRead);
    ::CloseHandle(outputWrite);
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (m_process) {
        if (wait(5000) == -1)
            ::TerminateProcess(m_process, 1);
        ::CloseHandle(m_process);
    }
    if (m_output)
        ::CloseHandle(m_output);
}

std::string ChildProcess::readLine()
{
    std::string line;
    char c = 0;
    DWORD got = 0;
    // Reads one byte at a time so that nothing after the line break is taken from the pipe.
    // ReadFile fails once the child has closed its end, which ends the last line.
    while (m_output && ::ReadFile(m_output, &c, 1, &got, nullptr) && got == 1 && c != '\n')
        if (c != '\r')
            line += c;
    return line;
}

void ChildProcess::closeInput()
{
    if (m_input)
        ::CloseHandle(m_input);
    // Makes a second call, such as the destructor's, do nothing.
    m_input = nullptr;
}

int ChildProcess::wait(unsigned timeoutMs)
{
    if (!m_process || ::WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process, &code);
    return static_cast<int>(code);
}

bool ChildProcess::running()
{
    return m_process && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

} // namespace cvn::test
