/*
 * Runs a program to completion for a test and collects its exit code and both output streams, in
 * an environment whose home, data, config and vault folders all lie under one given root.
 */
#include "support/cli_process.h"

#include <QProcess>

namespace cvn::test {

QProcessEnvironment homeEnvironment(const std::filesystem::path& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = QString::fromStdString(home.string());
    // insert replaces inherited values, so these folders win over the real user's; other variables
    // pass through unchanged.
    env.insert("HOME", root);
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("CVN_VAULT_DIR", root + "/vault");
    return env;
}

CliResult runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     const std::string& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input.data(), static_cast<qint64>(input.size()));
    // Closing the channel signals end of input once the written data is out. Without it, a program
    // that reads to the end would keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // After a crash the exit code has no meaning, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

} // namespace cvn::test
