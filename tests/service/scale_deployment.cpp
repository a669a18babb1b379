/*
 * Builds two service instances behind nginx for the tests and takes them down again. The
 * constructor brings up the database, the first instance, the copied keys, the second instance and
 * nginx in that order, since later steps use what earlier ones left. A step that reports failure
 * leaves its reason in m_failure and the constructor returns early, so callers check failure()
 * before use. startInstance() records the process ids and addresses that the nginx setup, kill()
 * and the destructor rely on.
 */
#include "scale_deployment.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

#include <sys/wait.h>

#include "process_runner.h"

namespace cvn::test {
namespace {

namespace fs = std::filesystem;

// What a publisher gives every instance: the first instance's keys and certificates.
constexpr const char* kSharedFiles[] = {"sealing.key", "signing.key", "ca.pem", "ca.key", "publisher.pub",
                                        "game-servers.json"};

} // namespace

ScaleDeployment::ScaleDeployment()
{
    if (!m_cluster.running()) {
        m_failure = m_cluster.failure();
        return;
    }
    if (m_cluster.createDatabase("cvn").empty()) {
        m_failure = "cannot make the database: " + m_cluster.failure();
        return;
    }
    // The password goes through the environment, as the deployment notes advise, so it
    // is on no command line.
    ::setenv("PGPASSWORD", PostgresCluster::kPassword, 1);
    m_databaseUrl = "postgresql://" + std::string(PostgresCluster::kSuperuser) + "@127.0.0.1:"
        + std::to_string(m_cluster.port()) + "/cvn";
    // Chosen before nginx exists because the instances take it on their command line as part of
    // the download base.
    m_nginxPort = NginxProcess::freeLoopbackPort();
    fs::create_directories(m_dir / "content");
    for (int i = 0; i < 2; ++i)
        m_instances[std::size_t(i)].dataDir = m_dir / ("instance-" + std::to_string(i));
    if (!startInstance(0))
        return;
    fs::create_directories(m_instances[1].dataDir);
    // Everything the first instance made is there once its service.json is.
    std::error_code error;
    for (const char* name : kSharedFiles) {
        if (!fs::copy_file(m_instances[0].dataDir / name, m_instances[1].dataDir / name, error)) {
            m_failure = std::string("cannot give the second instance the first one's ") + name + ": " + error.message();
            return;
        }
    }
    fs::copy(m_instances[0].dataDir / "demo-publisher", m_instances[1].dataDir / "demo-publisher",
             fs::copy_options::recursive, error);
    if (error) {
        m_failure = "cannot give the second instance the demo publisher's key: " + error.message();
        return;
    }
    if (!startInstance(1))
        return;

    NginxSite site{m_dir / "content", m_instances[0].dataDir / "server.pem", m_instances[0].dataDir / "server.key",
                   m_nginxPort};
    for (const ServiceInstance& instance : m_instances)
        site.upstreamPorts.push_back(std::stoi(instance.serviceBase.substr(instance.serviceBase.rfind(':') + 1)));
    site.upstreamCaFile = caFile();
    m_nginx = std::make_unique<NginxProcess>(NginxProcess::documentedConfig(CVN_SOURCE_DIR "/docs/SERVICE.md"), site);
    if (!m_nginx->running())
        m_failure = "nginx: " + m_nginx->failure();
}

bool ScaleDeployment::startInstance(int index)
{
    ServiceInstance& instance = m_instances.at(std::size_t(index));
    const std::string downloadBase = "https://127.0.0.1:" + std::to_string(m_nginxPort) + "/downloads";
    // The pid is stored before the wait, so the destructor can still stop a process that never
    // announced itself.
    instance.pid = startProcess(CVN_SERVICE_BINARY, {"--data", instance.dataDir.string(), "--database", m_databaseUrl,
                                                     "--demo", "--content", (m_dir / "content").string(),
                                                     "--download-base", downloadBase, "--request-log",
                                                     (instance.dataDir / "requests.log").string()});
    const nlohmann::ordered_json description = waitForServiceJson(instance.dataDir);
    if (!description.is_object()) {
        m_failure = "cvn-service instance " + std::to_string(index) + " did not start";
        return false;
    }
    instance.serviceBase = description["serviceBase"];
    m_publicKey = description["publicKey"];
    return true;
}

// nginx goes before the instances it forwards to. The members follow in reverse order of
// declaration, so the cluster outlives the instances and m_dir, which holds their data folders,
// goes last.
ScaleDeployment::~ScaleDeployment()
{
    m_nginx.reset();
    for (ServiceInstance& instance : m_instances)
        if (instance.pid > 0)
            stopProcess(instance.pid);
    ::unsetenv("PGPASSWORD");
}

void ScaleDeployment::kill(int index)
{
    ServiceInstance& instance = m_instances.at(std::size_t(index));
    ::kill(instance.pid, SIGKILL);
    int status = 0;
    ::waitpid(instance.pid, &status, 0);
    // waitpid() has reaped the child, so the system may reuse its id; -1 makes the destructor skip
    // it.
    instance.pid = -1;
}

// Counts matching lines, not occurrences within a line; a log that cannot be opened counts as 0.
int ScaleDeployment::requestsLogged(int index, const std::string& text) const
{
    std::ifstream in(m_instances.at(std::size_t(index)).dataDir / "requests.log");
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace cvn::test
