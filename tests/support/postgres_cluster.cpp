/*
 * Runs a private PostgreSQL server by calling the installed command-line programs as child
 * processes. The constructor works in a fixed order: find the programs, make the user and folder,
 * write the password file, run initdb, start the server; the first step that fails leaves its
 * reason in m_failure. Later control goes through pg_ctl or signals to the postmaster, and
 * databases are made over libpq. The folder and port are kept for the object's life, so a stopped
 * server comes back with the same data and address.
 */
#include "support/postgres_cluster.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include "support/nginx_process.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

// The newest installed PostgreSQL's programs (Debian keeps them out of PATH).
fs::path findBinaries()
{
    fs::path best;
    // With an error code a missing folder does not throw: the loop runs zero times and the path
    // stays empty, which the constructor takes as not installed.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error))
        if (fs::exists(entry.path() / "bin" / "initdb") && (best.empty() || entry.path() / "bin" > best))
            best = entry.path() / "bin";
    return best;
}

// Runs argv, its output into output; answers the exit code (-1: not run).
int run(const std::vector<std::string>& argv, std::string* output)
{
    int pipeFds[2];
    // Close-on-exec leaves the new program only the dup2 copies; a server left running by pg_ctl
    // could otherwise hold the write end open and keep the read loop from ending.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the closing null; when it cannot run the program, the child leaves with
        // 127, as a shell would.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Read to the end before waiting: a child that fills the pipe would block and never exit.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output->append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace

PostgresCluster::PostgresCluster() : m_binaries(findBinaries()), m_port(NginxProcess::freeLoopbackPort())
{
    if (m_binaries.empty()) {
        m_failure = "PostgreSQL's initdb is not installed (/usr/lib/postgresql/*/bin; scripts/setup installs it)";
        return;
    }
    std::string output;
    // The user is looked up first because useradd fails for a name that exists.
    if (runningAsRoot() && !::getpwnam(kUser)
        && run({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser}, &output) != 0) {
        m_failure = "cannot make the user " + std::string(kUser) + " to run PostgreSQL: " + output;
        return;
    }
    // Outside the test's own private folder, which the cluster's owner may not enter.
    std::string pattern = (fs::temp_directory_path() / "cvn-postgres-XXXXXX").string();
    // mkdtemp fills in the X's within pattern itself, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data())) {
        m_failure = "cannot make a folder for the cluster";
        return;
    }
    m_dir = pattern;
    // mkdtemp gives access to its maker alone, so kUser could not enter until it owns the folder.
    if (runningAsRoot()) {
        const passwd* owner = ::getpwnam(kUser);
        if (!owner || ::chown(m_dir.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
            m_failure = "cannot give the cluster's folder to " + std::string(kUser);
            return;
        }
    }
    const fs::path passwordFile = m_dir / "password";
    // The unnamed stream closes with this statement, so initdb finds the password written.
    std::ofstream(passwordFile) << kPassword << "\n";
    if (runAsOwner("initdb", {"-D", (m_dir / "data").string(), "-U", kSuperuser, "--pwfile", passwordFile.string(),
                              "--auth-host=scram-sha-256", "--auth-local=trust", "--no-sync", "-E", "UTF8",
                              "--locale=C"},
                   &output)
        != 0) {
        m_failure = "initdb failed: " + output;
        return;
    }
    if (!start())
        return;
}

PostgresCluster::~PostgresCluster()
{
    // The server must end before its files are removed.
    if (m_running)
        stop();
    std::error_code error;
    if (!m_dir.empty())
        fs::remove_all(m_dir, error);
}

int PostgresCluster::runAsOwner(const std::string& program, const std::vector<std::string>& arguments,
                                std::string* output)
{
    std::vector<std::string> argv;
    // "--" ends runuser's own options, so that "-D" and the like reach the PostgreSQL program.
    if (runningAsRoot())
        argv = {"runuser", "-u", kUser, "--"};
    argv.push_back((m_binaries / program).string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(argv, output);
}

bool PostgresCluster::start() { return startWith(""); }

bool PostgresCluster::startRecovering()
{
    // The empty file makes the server start as a standby; PostgreSQL removes it on promotion, so a
    // later start() is an ordinary one.
    std::ofstream(m_dir / "data" / "standby.signal").flush();
    return startWith(" -c hot_standby=off");
}

bool PostgresCluster::promote()
{
    std::string output;
    return runAsOwner("pg_ctl", {"-D", (m_dir / "data").string(), "-w", "promote"}, &output) == 0;
}

bool PostgresCluster::signalPostmaster(int signal)
{
    // The first line of postmaster.pid is the postmaster's process id.
    pid_t pid = 0;
    // Without a readable file pid stays 0, and the check matters: kill(0, ...) would signal the
    // test's own process group.
    std::ifstream(m_dir / "data" / "postmaster.pid") >> pid;
    return pid > 0 && ::kill(pid, signal) == 0;
}

// Call resume() before stop(): a held postmaster does not act on a shutdown request.
bool PostgresCluster::pause() { return signalPostmaster(SIGSTOP); }

bool PostgresCluster::resume() { return signalPostmaster(SIGCONT); }

int PostgresCluster::waitingConnections() const
{
    // Lines "sl local rem st tx_queue:rx_queue ..."; a listening socket (state 0A)
    // counts in rx_queue the connections not yet accepted.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    // The table shows ports as four uppercase hex digits, so 5432 is looked for as "1538".
    std::snprintf(wanted, sizeof wanted, "%04X", unsigned(m_port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (state == "0A" && local.substr(local.find(':') + 1) == wanted)
            return int(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
    }
    // No listening socket gives the same 0 as an empty queue.
    return 0;
}

// settings is joined to one option string that is split at spaces, so it must be empty or begin
// with a space.
bool PostgresCluster::startWith(const std::string& settings)
{
    // Durability is of no use to a throw-away cluster, and costs the tests time.
    const std::string options = "-p " + std::to_string(m_port) + " -k " + m_dir.string()
        + " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
          " -c max_connections=50 -c shared_buffers=16MB"
        + settings;
    std::string output;
    if (runAsOwner("pg_ctl", {"-D", (m_dir / "data").string(), "-o", options, "-l", (m_dir / "server.log").string(),
                              "-w", "-t", "30", "start"},
                   &output)
        != 0) {
        // The server's own messages go to server.log, not to pg_ctl's output, so the failure joins
        // both.
        std::ostringstream log;
        log << std::ifstream(m_dir / "server.log").rdbuf();
        m_failure = "the PostgreSQL server did not start: " + output + log.str();
        return false;
    }
    m_running = true;
    return true;
}

bool PostgresCluster::stop()
{
    std::string output;
    // Cleared before the attempt, so the destructor does not stop again even when this fails.
    m_running = false;
    return runAsOwner("pg_ctl", {"-D", (m_dir / "data").string(), "-m", "fast", "-w", "stop"}, &output) == 0;
}

std::string PostgresCluster::connectionString(const std::string& database, const std::string& password) const
{
    // Both texts go in unencoded and must not hold characters with a meaning in a URI, such as "@"
    // or "/".
    return "postgresql://" + std::string(kSuperuser) + ":" + password + "@127.0.0.1:" + std::to_string(m_port) + "/"
        + database;
}

std::string PostgresCluster::createDatabase(const std::string& name)
{
    // The new database does not exist yet, so this connects to "postgres", which initdb makes.
    // Even a failed connection gives an object that PQfinish must free.
    PGconn* connection = PQconnectdb(connectionString("postgres").c_str());
    bool made = PQstatus(connection) == CONNECTION_OK;
    if (made) {
        // The name is the test's own fixed text, quoted as an identifier.
        char* quoted = PQescapeIdentifier(connection, name.c_str(), name.size());
        PGresult* result = PQexec(connection, ("CREATE DATABASE " + std::string(quoted)).c_str());
        made = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!made)
            m_failure = PQresultErrorMessage(result);
        PQclear(result);
        PQfreemem(quoted);
    } else {
        m_failure = PQerrorMessage(connection);
    }
    PQfinish(connection);
    return made ? connectionString(name) : std::string();
}

} // namespace cvn::test
