#pragma once
// Saving client records while a job runs. Saves after each single file are throttled
// to one per 2 s; saves at the end of a check, plan or download are not. A record
// that cannot be written stays in use from memory, and the failure is written to the
// download error log once per job.

#include "core/clock.h"
#include "install/client_record.h"
#include "install/download_error_log.h"

#include <optional>
#include <string>

namespace cvn {

class ClientRecordSaver {
public:
    explicit ClientRecordSaver(const DownloadErrorLog& errorLog) : m_errorLog(errorLog) {}

    // Writes the record unless throttled and the previous save of this run was less
    // than 2 whole seconds ago. Answers whether the record was written.
    bool save(const std::string& folder, const ClientRecord& record, bool throttled);

    // The install driver starts working on a job: its first write failure is logged again.
    void startJob() { m_failureReported = false; }

private:
    const DownloadErrorLog& m_errorLog;
    std::optional<MonoTime> m_lastSave;
    bool m_failureReported = false;
};

} // namespace cvn
