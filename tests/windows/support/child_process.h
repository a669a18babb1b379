#pragma once
// A child program for the tests, started with a pipe on its standard input and one
// on its standard output: the test reads what it reports, closing the input tells it
// to leave, and one that does not is ended when the object goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cvn::test {

// cvn_wine_child.exe beside the running test program.
std::filesystem::path childProgram();

class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_process != nullptr; }
    std::uint32_t id() const { return m_id; }
    // The next line of its output without the line break; "" at the end of it.
    std::string readLine();
    // Its standard input reaches the end: the child's sign to leave.
    void closeInput();
    // Waits up to timeoutMs for it to end; its exit code, or -1 while it still runs.
    int wait(unsigned timeoutMs);
    bool running();

private:
    void* m_process = nullptr;
    void* m_input = nullptr;
    void* m_output = nullptr;
    std::uint32_t m_id = 0;
};

} // namespace cvn::test
