#include "support/nginx_process.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

// The documented configuration's stand-ins for what differs from one site to another.
constexpr const char* kListen = "127.0.0.1:8443";
constexpr const char* kCertificate = "/path/server.pem";
constexpr const char* kKey = "/path/server.key";
constexpr const char* kRoot = "/srv/ROOT/";
constexpr const char* kUpstreams[] = {"127.0.0.1:8001", "127.0.0.1:8002"};
constexpr const char* kUpstreamCa = "/path/ca.pem";

// What a test run needs on top of the documented site: nginx's files in its own folder
// instead of /var (relative paths resolve against the -p prefix).
constexpr const char* kHttpTestLines = "http {\n"
                                       "    access_log access.log;\n"
                                       "    client_body_temp_path temp/body;\n"
                                       "    proxy_temp_path temp/proxy;\n"
                                       "    fastcgi_temp_path temp/fastcgi;\n"
                                       "    uwsgi_temp_path temp/uwsgi;\n"
                                       "    scgi_temp_path temp/scgi;\n";
// In the foreground, in one process: as root a master hands requests to workers that
// run as nobody, who may not read a test's private folders.
constexpr const char* kMainTestLines = "daemon off; master_process off; pid nginx.pid; lock_file nginx.lock;";

// Replaces the first occurrence only; when from is absent, text stays as it was and the answer is
// false.
bool replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    if (at == std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

bool connects(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Both fence lines must match exactly, without indentation or trailing spaces. Only the first
// nginx block is taken, and one that is never closed gives an empty string rather than half a
// configuration.
std::string NginxProcess::documentedConfig(const fs::path& markdown)
{
    std::ifstream in(markdown);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == "```nginx") {
            inside = true;
        } else if (inside && line == "```") {
            return block;
        } else if (inside) {
            block += line + "\n";
        }
    }
    return {};
}

int NginxProcess::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding with port 0 makes the kernel choose a free port, and getsockname reads that choice
    // back. If either call fails, the answer is 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

NginxProcess::NginxProcess(const std::string& documentedConfig, const NginxSite& site)
    : m_port(site.port ? site.port : freeLoopbackPort())
{
    fs::create_directories(m_dir / "temp");
    const std::string config = configFor(documentedConfig, site);
    if (!m_failure.empty())
        return;
    std::ofstream(m_dir / "nginx.conf") << config;
    start();
    if (m_pid > 0)
        waitUntilListening();
}

NginxProcess::~NginxProcess() { stop(); }

std::string NginxProcess::base() const { return "https://127.0.0.1:" + std::to_string(m_port); }

std::string NginxProcess::configFor(std::string config, const NginxSite& site)
{
    std::vector<std::pair<std::string, std::string>> fills{
        {kListen, "127.0.0.1:" + std::to_string(m_port)},
        {kCertificate, site.certificateFile.string()},
        {kKey, site.keyFile.string()},
        {kRoot, site.root.string() + "/"},
        {"http {\n", kHttpTestLines},
    };
    if (!site.upstreamPorts.empty()) {
        if (site.upstreamPorts.size() != std::size(kUpstreams)) {
            m_failure = "the documented configuration has " + std::to_string(std::size(kUpstreams)) + " upstreams";
            return config;
        }
        for (std::size_t i = 0; i < site.upstreamPorts.size(); ++i)
            fills.emplace_back(kUpstreams[i], "127.0.0.1:" + std::to_string(site.upstreamPorts[i]));
        fills.emplace_back(kUpstreamCa, site.upstreamCaFile.string());
    }
    for (const auto& [from, to] : fills)
        if (!replaceOnce(config, from, to))
            m_failure += "the nginx configuration lacks \"" + from + "\"\n";
    return config;
}

void NginxProcess::start()
{
    const std::string prefix = m_dir.path().string() + "/";
    const std::string configFile = (m_dir / "nginx.conf").string();
    const std::string output = (m_dir / "output.log").string();
    const pid_t pid = ::fork();
    // The child sends its output to output.log so that logs() can quote it. _exit is reached only
    // when execl fails, and it ends the child without running the exit handlers copied from the
    // test process.
    if (pid == 0) {
        const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execl(kBinary, kBinary, "-p", prefix.c_str(), "-c", configFile.c_str(), "-e", "error.log", "-g",
                kMainTestLines, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    m_pid = pid;
    if (pid < 0)
        m_failure = "fork failed";
}

void NginxProcess::waitUntilListening()
{
    // A readiness wait for a process starting up, not a timing rule.
    for (int attempt = 0; attempt < 1500; ++attempt) {
        int status = 0;
        // Looking for an early exit before trying the port ends the wait at once when nginx
        // rejects its configuration. The child is reaped here, so m_pid is reset to keep stop()
        // from signalling an id that is no longer ours.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_failure = "nginx exited at start:\n" + logs();
            return;
        }
        if (connects(m_port))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached after 1500 pauses of 20 ms, about 30 seconds. m_pid is kept, so running() is false
    // through m_failure while the destructor still stops the child.
    m_failure = "nginx did not open port " + std::to_string(m_port) + ":\n" + logs();
}

void NginxProcess::stop()
{
    // Must come before kill, for which 0 means the whole process group and -1 every process it may
    // signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGQUIT); // finish the requests in flight, then exit
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string NginxProcess::logs() const
{
    std::ostringstream out;
    for (const char* name : {"output.log", "error.log"})
        out << std::ifstream(m_dir / name).rdbuf();
    return out.str();
}

} // namespace cvn::test
