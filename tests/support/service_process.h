#pragma once
// The reference service, really started: `cvn-service --demo` in a temporary data
// folder on a free loopback port, stopped when the object goes away. environment()
// points a launcher process (or this one) at it.

#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <memory>
#include <string>

namespace cvn::test {

class ServiceProcess {
public:
    // Starts the service binary (with extraArguments after the usual ones, e.g.
    // "--throttle" and a rate) and waits until it has written service.json.
    explicit ServiceProcess(const std::string& serviceBinary, const QStringList& extraArguments = {});
    ~ServiceProcess();

    bool running() const { return m_ready; }
    const std::string& serviceBase() const { return m_serviceBase; }
    const std::string& downloadBase() const { return m_downloadBase; }
    const std::string& caFile() const { return m_caFile; }
    const std::string& publicKey() const { return m_publicKey; }
    const std::filesystem::path& dataFolder() const { return m_data.path(); }

    // CVN_SERVICE_BASE, CVN_DOWNLOAD_BASE, CVN_CA_FILE and CVN_PUBLIC_KEY for it.
    void addTo(QProcessEnvironment& environment) const;

    // Runs `cvn-service admin --data <its folder> VERB...` as the operator does, while
    // the service runs; true when it exits 0.
    bool admin(const QStringList& verb) const;

    // Stops the service; its addresses then lead nowhere (a launcher that cannot reach it).
    void stop();

private:
    std::string m_binary;
    TempDir m_data;
    std::unique_ptr<QProcess> m_process;
    bool m_ready = false;
    std::string m_serviceBase, m_downloadBase, m_caFile, m_publicKey;
};

} // namespace cvn::test
