#pragma once
// The service as a publisher runs it past one machine, really started on loopback: a
// PostgreSQL cluster, two cvn-service instances on its one database, and nginx in
// front with the configuration docs/SERVICE.md gives (round robin over the instances,
// TLS at nginx, the build tree served by nginx itself). The instances share the keys
// of the first one's data folder (sealing, signing, CA, demo publisher, game-server
// secrets), as a publisher copies its own key files to every instance. The demo data
// set is seeded by the first instance before the second starts.

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/types.h>

#include "support/nginx_process.h"
#include "support/postgres_cluster.h"
#include "support/temp_dir.h"

namespace cvn::test {

struct ServiceInstance {
    std::filesystem::path dataDir;
    pid_t pid = -1;
    std::string serviceBase; // https://127.0.0.1:PORT, the instance itself
};

class ScaleDeployment {
public:
    ScaleDeployment();
    ~ScaleDeployment();
    ScaleDeployment(const ScaleDeployment&) = delete;
    ScaleDeployment& operator=(const ScaleDeployment&) = delete;

    // Empty when everything runs; otherwise what did not start.
    const std::string& failure() const { return m_failure; }

    // The one address launchers use (nginx), its CA file, the manifests' key.
    std::string base() const { return m_nginx ? m_nginx->base() : std::string(); }
    std::filesystem::path caFile() const { return m_instances[0].dataDir / "ca.pem"; }
    const std::string& publicKey() const { return m_publicKey; }
    const ServiceInstance& instance(int index) const { return m_instances.at(std::size_t(index)); }
    PostgresCluster& cluster() { return m_cluster; }
    // The libpq connection string the instances use (its password comes from PGPASSWORD).
    const std::string& databaseUrl() const { return m_databaseUrl; }

    // Ends an instance at once (SIGKILL), as a machine that dies.
    void kill(int index);
    // The lines of an instance's request log that contain text.
    int requestsLogged(int index, const std::string& text) const;

private:
    bool startInstance(int index);

    TempDir m_dir;
    PostgresCluster m_cluster;
    std::string m_databaseUrl;
    std::array<ServiceInstance, 2> m_instances;
    int m_nginxPort = 0;
    std::unique_ptr<NginxProcess> m_nginx;
    std::string m_publicKey;
    std::string m_failure;
};

} // namespace cvn::test
