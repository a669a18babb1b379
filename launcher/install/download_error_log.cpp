#include "install/download_error_log.h"

#include "core/clock.h"
#include "core/files.h"
#include "core/time_text.h"

#include <string>

namespace cvn {

DownloadErrorLog::DownloadErrorLog(std::optional<std::filesystem::path> dataFolder)
{
    if (dataFolder)
        m_file = *dataFolder / "download_errors.log";
}

void DownloadErrorLog::append(std::string_view message) const
{
    if (!m_file)
        return;
    // Built up piece by piece: GCC 12 warns (wrongly) about "[" + text in optimised builds.
    std::string line = "[";
    line += logFileTimestamp(clock().now());
    line += "] ";
    line.append(message);
    line += '\n';
    (void)appendToFile(*m_file, line); // logging never fails its caller
}

} // namespace cvn
