/*
 * Runs the service binary as a child process on its own data folder and learns its addresses from
 * the service.json that appears there. The constructor waits for that file and reads it into the
 * members that addTo later passes on as environment variables. admin runs the same binary a second
 * time on the same folder, which is how the two processes meet.
 */
#include "support/service_process.h"

#include "core/files.h"
#include "core/json.h"
#include "support/event_loop.h"

using namespace std::chrono_literals;

namespace cvn::test {

ServiceProcess::ServiceProcess(const std::string& serviceBinary, const QStringList& extraArguments)
    : m_binary(serviceBinary), m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(QString::fromStdString(m_binary),
                     QStringList{"--data", QString::fromStdString(m_data.path().string()), "--listen", "127.0.0.1:0",
                                 "--demo"} +
                         extraArguments);
    // Port 0 leaves the choice of port to the system, so the addresses can only be learnt from
    // this file.
    const auto file = m_data.path() / "service.json";
    m_ready = pumpUntil([&] { return m_process->state() == QProcess::Running && std::filesystem::exists(file); }, 30s);
    if (!m_ready)
        return;
    const auto document = parseJson(readWholeFile(file).value_or(""));
    m_ready = document.has_value();
    if (!m_ready)
        return;
    // A missing field becomes an empty string and does not change m_ready.
    m_serviceBase = textField(*document, "serviceBase").valueOr("");
    m_downloadBase = textField(*document, "downloadBase").valueOr("");
    m_caFile = textField(*document, "caFile").valueOr("");
    m_publicKey = textField(*document, "publicKey").valueOr("");
}

ServiceProcess::~ServiceProcess() { stop(); }

void ServiceProcess::stop()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // Asks politely first and kills only after 5 seconds; the last wait collects the killed
    // process.
    m_process->terminate();
    if (!m_process->waitForFinished(5000))
        m_process->kill();
    m_process->waitForFinished(5000);
}

bool ServiceProcess::admin(const QStringList& verb) const
{
    QProcess admin;
    admin.setProcessChannelMode(QProcess::ForwardedChannels);
    admin.start(QString::fromStdString(m_binary),
                QStringList{"admin", "--data", QString::fromStdString(m_data.path().string())} + verb);
    // Blocks for up to 30 seconds. The exit code means something only after a normal exit, so a
    // crash is ruled out first.
    return admin.waitForFinished(30000) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
}

void ServiceProcess::addTo(QProcessEnvironment& environment) const
{
    environment.insert("CVN_SERVICE_BASE", QString::fromStdString(m_serviceBase));
    environment.insert("CVN_DOWNLOAD_BASE", QString::fromStdString(m_downloadBase));
    environment.insert("CVN_CA_FILE", QString::fromStdString(m_caFile));
    environment.insert("CVN_PUBLIC_KEY", QString::fromStdString(m_publicKey));
}

} // namespace cvn::test
