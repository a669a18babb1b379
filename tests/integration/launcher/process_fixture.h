#pragma once
// Starting the real launcher and `cvn` as processes, each with its own home folder,
// single-instance port and debug log.

#include "support/temp_dir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <memory>
#include <string>

namespace cvn::test {

// A loopback TCP port that was free a moment ago.
quint16 freeLoopbackPort();

class ProcessFixture {
public:
    ProcessFixture();

    QProcessEnvironment environment(const std::string& debugLogName = "debug.log") const;
    std::unique_ptr<QProcess> startLauncher(const std::string& debugLogName);
    // Runs cvn to its end; answers the exit code and fills output.
    int runCli(const QStringList& arguments, std::string* output = nullptr);
    std::string debugLog(const std::string& name) const;

    TempDir home;
    quint16 port;
};

} // namespace cvn::test
