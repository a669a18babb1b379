#pragma once
// Debian's nginx, really started, serving a download tree over TLS on a free loopback
// port (and, in front of service instances, passing the API to them): the
// configuration is the one the documentation shows operators, read from that document, so what the tests prove about nginx is what the document says.
// Everything nginx writes (pid file, logs, temporary files) stays in a folder of its
// own, removed with the object.

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/temp_dir.h"

namespace cvn::test {

struct NginxSite {
    std::filesystem::path root;            // the tree served below /downloads/
    std::filesystem::path certificateFile; // PEM server certificate for 127.0.0.1
    std::filesystem::path keyFile;         // its PEM private key
    int port = 0;                          // loopback port; 0 picks a free one
    // Service instances nginx passes the API to (a configuration with an upstream):
    // their loopback ports, and the CA file their certificates chain to.
    std::vector<int> upstreamPorts;
    std::filesystem::path upstreamCaFile;
};

class NginxProcess {
public:
    static constexpr const char* kBinary = "/usr/sbin/nginx";

    // The ```nginx block of the markdown document (empty when it has none).
    static std::string documentedConfig(const std::filesystem::path& markdown);

    // A loopback port nothing listens on right now.
    static int freeLoopbackPort();

    // Fills the documented configuration in for site and starts nginx in the
    // foreground; waits until its port takes connections. running() tells whether it
    // did; failure() says why not (a placeholder missing from the configuration,
    // nginx's own complaint).
    NginxProcess(const std::string& documentedConfig, const NginxSite& site);
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    bool running() const { return m_pid > 0 && m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    int port() const { return m_port; }
    // https://127.0.0.1:PORT (no trailing slash).
    std::string base() const;

private:
    std::string configFor(std::string config, const NginxSite& site);
    void start();
    void waitUntilListening();
    void stop();
    std::string logs() const;

    TempDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
    std::string m_failure;
};

} // namespace cvn::test
