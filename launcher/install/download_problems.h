#pragma once
// The problems of one download run: the kind that decides how the run fails, the
// last message, and how many were met. Every problem reaches the warning callback
// (and from there the download log).

#include "install/download_outcome.h"

#include <functional>
#include <optional>
#include <string>

namespace cvn {

class DownloadProblems {
public:
    using Warning = std::function<void(const std::string& message)>;
    explicit DownloadProblems(Warning warning) : m_warning(std::move(warning)) {}

    // A problem; its kind becomes the run's failure kind unless that is already fatal
    // (a full disk stays the reason even when later requests fail on the network).
    void record(DownloadFailure kind, const std::string& message);
    // A problem whose kind replaces whatever was recorded before (the disk-space
    // check, the download folder, a file left open by a running game).
    void recordForced(DownloadFailure kind, const std::string& message);

    // Sets the failure kind when no problem gave one (a run that failed silently).
    void defaultKind(DownloadFailure kind)
    {
        if (!m_failureKind)
            m_failureKind = kind;
    }

    std::optional<DownloadFailure> failureKind() const { return m_failureKind; }
    bool fatal() const { return m_failureKind && isFatal(*m_failureKind); }
    const std::string& message() const { return m_message; }
    int errorCount() const { return m_errorCount; }

private:
    void note(const std::string& message);

    Warning m_warning;
    std::optional<DownloadFailure> m_failureKind;
    std::string m_message;
    int m_errorCount = 0;
};

} // namespace cvn
