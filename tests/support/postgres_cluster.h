#pragma once
// Debian's PostgreSQL, really started: a throw-away cluster made by initdb in a
// temporary folder and run by pg_ctl on a free loopback port, removed with the object.
// PostgreSQL refuses to run as root, so when the tests run as root (as in CI) the
// cluster belongs to, and runs as, the unprivileged user kUser, made when missing.
// Its superuser kSuperuser signs in with kPassword over TCP (scram-sha-256).

#include <filesystem>
#include <string>
#include <vector>

namespace cvn::test {

class PostgresCluster {
public:
    static constexpr const char* kUser = "cvn-test-postgres";
    static constexpr const char* kSuperuser = "cvn";
    static constexpr const char* kPassword = "cluster-test-password";

    // Makes and starts the cluster; running() tells whether it did, failure() says
    // why not (PostgreSQL is not installed, initdb or the server failed).
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool running() const { return m_running; }
    const std::string& failure() const { return m_failure; }
    int port() const { return m_port; }

    // Makes an empty database; answers its connection string (password included,
    // for tests only), or "" on failure.
    std::string createDatabase(const std::string& name);
    // The connection string of a database with another password.
    std::string connectionString(const std::string& database, const std::string& password = kPassword) const;

    // Stops the server (fast shutdown: connections are cut) and starts it again.
    bool stop();
    bool start();
    // Starts the stopped server still recovering, as a standby without hot standby:
    // it refuses every connection as not yet accepting them ("the database system is
    // starting up") until promote() ends the recovery.
    bool startRecovering();
    bool promote();
    // Holds the postmaster still (SIGSTOP) and lets it go on: connections that are
    // open go on working, new ones wait in the listening socket's queue unanswered.
    bool pause();
    bool resume();
    // New connections waiting in the listening socket's queue (Linux: /proc/net/tcp).
    int waitingConnections() const;

private:
    // Runs a PostgreSQL program as the cluster's owner; answers its exit code and
    // appends its output to output.
    int runAsOwner(const std::string& program, const std::vector<std::string>& arguments, std::string* output);
    bool startWith(const std::string& settings);
    bool signalPostmaster(int signal);

    std::filesystem::path m_dir; // owned by kUser when run as root
    std::filesystem::path m_binaries;
    int m_port = 0;
    bool m_running = false;
    std::string m_failure;
};

} // namespace cvn::test
