/*
 * Both ways of recording settle the failure kind before calling note(), which updates count and
 * message first, so the warning callback sees the finished state.
 */
#include "install/download_problems.h"

namespace cvn {

void DownloadProblems::record(DownloadFailure kind, const std::string& message)
{
    if (!fatal())
        m_failureKind = kind;
    note(message);
}

void DownloadProblems::recordForced(DownloadFailure kind, const std::string& message)
{
    m_failureKind = kind;
    note(message);
}

void DownloadProblems::note(const std::string& message)
{
    ++m_errorCount;
    m_message = message;
    if (m_warning)
        m_warning(message);
}

} // namespace cvn
