#pragma once
// Progress and speed of a download run, on clock(). "received" counts the bytes of
// the run's files that are on disk, whether they came from the network or were
// already there (credited); the speed is a smoothed rate of network bytes only, so
// crediting a kept file never shows as a burst of speed. Rollbacks (a failed check,
// an ignored range, a paused block request) take bytes away again without a report:
// progress can move backwards.

#include "install/download_tunables.h"

#include <cstdint>
#include <functional>

namespace cvn {

class DownloadProgress {
public:
    using Report = std::function<void(std::int64_t received, std::int64_t total, std::int64_t speed)>;

    explicit DownloadProgress(Report report, DownloadTunables tunables = {});

    // Starts the clock with the run's total and the bytes already present, and reports
    // them at speed 0.
    void start(std::int64_t total, std::int64_t alreadyPresent);
    // Bytes that arrived from the network (negative: none of them count as data).
    // Takes a sample when more than sampleAfter passed since the last one.
    void addReceived(std::int64_t bytes);
    // Bytes that became present without downloading; reported at once.
    void credit(std::int64_t bytes);
    // A rollback; reported with the next sample.
    void subtract(std::int64_t bytes);
    // Updates the speed (every speed tick, and on data) and reports.
    void sample();

    std::int64_t received() const { return m_received; }
    std::int64_t total() const { return m_total; }
    std::int64_t bytesThisRun() const { return m_bytesThisRun; }
    std::int64_t speed() const;

private:
    std::int64_t nowMs() const;
    void report() const;

    std::int64_t m_total = 0;
    Report m_report;
    DownloadTunables m_tunables;
    std::int64_t m_received = 0;
    std::int64_t m_baseline = 0;
    std::int64_t m_bytesThisRun = 0;
    std::int64_t m_lastSampleMs = 0;
    std::int64_t m_lastDataMs = 0;
    double m_speed = 0;
};

} // namespace cvn
