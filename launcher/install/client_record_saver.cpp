/*
 * Limits how often a job's record reaches the disk and how often a failed write is logged.
 */
#include "install/client_record_saver.h"

#include "core/paths.h"
#include "install/client_record_file.h"

namespace cvn {

bool ClientRecordSaver::save(const std::string& folder, const ClientRecord& record, bool throttled)
{
    const MonoTime now = clock().monotonicNow();
    if (throttled && m_lastSave && now - *m_lastSave < std::chrono::seconds(2))
        return false;
    // Noted before the write, so a failed attempt also holds back throttled saves for 2 s.
    m_lastSave = now;
    if (writeClientRecord(folder, record))
        return true;
    if (!m_failureReported) {
        m_failureReported = true;
        m_errorLog.append("client record: could not write " + joinNative(joinNative(folder, ".corvane"), "install.json") +
                          "; kept in memory");
    }
    return false;
}

} // namespace cvn
