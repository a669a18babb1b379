#include "process_fixture.h"

#include "core/files.h"
#include "support/cli_process.h"

#include <QTcpServer>

namespace cvn::test {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ProcessFixture::ProcessFixture() : port(freeLoopbackPort()) {}

QProcessEnvironment ProcessFixture::environment(const std::string& debugLogName) const
{
    QProcessEnvironment env = homeEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CVN_INSTANCE_PORT", QString::number(port));
    env.insert("CVN_DEBUG_LOG", QString::fromStdString((home.path() / debugLogName).string()));
    // Nothing here may reach a real network.
    env.insert("CVN_PROBE_HOST", "localhost");
    env.insert("CVN_SERVICE_BASE", "https://127.0.0.1:9");
    return env;
}

std::unique_ptr<QProcess> ProcessFixture::startLauncher(const std::string& debugLogName)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(debugLogName));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(CVN_LAUNCHER_BIN, {});
    process->waitForStarted();
    return process;
}

int ProcessFixture::runCli(const QStringList& arguments, std::string* output)
{
    const CliResult result = runProgram(CVN_CLI_BIN, arguments, environment("cli-debug.log"));
    if (output)
        *output = result.out;
    return result.code;
}

std::string ProcessFixture::debugLog(const std::string& name) const
{
    return readWholeFile(home.path() / name).value_or("");
}

} // namespace cvn::test
