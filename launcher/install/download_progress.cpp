/*
 * Keeps the received count of a run and a smoothed speed, and reports both. start() sets the
 * totals and the clock marks that later calls measure from; addReceived() then counts bytes and
 * calls sample() once the sampling interval has passed.
 */
#include "install/download_progress.h"

#include "core/clock.h"

#include <algorithm>
#include <cmath>

namespace cvn {

DownloadProgress::DownloadProgress(Report report, DownloadTunables tunables)
    : m_report(std::move(report)), m_tunables(tunables)
{
}

std::int64_t DownloadProgress::nowMs() const
{
    return std::chrono::duration_cast<Millis>(clock().monotonicNow().time_since_epoch()).count();
}

std::int64_t DownloadProgress::speed() const { return std::max<std::int64_t>(std::llround(m_speed), 0); }

void DownloadProgress::report() const
{
    if (m_report)
        m_report(m_received, m_total, speed());
}

void DownloadProgress::start(std::int64_t total, std::int64_t alreadyPresent)
{
    m_total = total;
    m_received = alreadyPresent;
    m_baseline = alreadyPresent;
    m_speed = 0;
    m_lastSampleMs = m_lastDataMs = nowMs();
    report();
}

void DownloadProgress::addReceived(std::int64_t bytes)
{
    m_received += bytes;
    // A call with 0 bytes still may sample but leaves the data time alone, so a stall can be
    // noticed.
    if (bytes > 0) {
        m_bytesThisRun += bytes;
        m_lastDataMs = nowMs();
    }
    if (nowMs() - m_lastSampleMs > m_tunables.sampleAfter.count())
        sample();
}

void DownloadProgress::credit(std::int64_t bytes)
{
    m_received += bytes;
    // Moving the baseline along keeps credited bytes out of the speed.
    m_baseline += bytes;
    report();
}

void DownloadProgress::subtract(std::int64_t bytes) { m_received -= bytes; }

void DownloadProgress::sample()
{
    const std::int64_t now = nowMs();
    // Avoids a division by zero below.
    if (now == m_lastSampleMs)
        return;
    const double instant = static_cast<double>(m_received - m_baseline) * 1000.0 / static_cast<double>(now - m_lastSampleMs);
    // The first sample counts in full; later, 1000 followed by an instant 2000 gives 700 + 600 =
    // 1300.
    m_speed = m_speed != 0 ? 0.7 * m_speed + 0.3 * instant : instant;
    // Without fresh data the speed halves at each sample, 4096 to 2048, and below 1024 drops to 0.
    if (now - m_lastDataMs > m_tunables.staleAfter.count())
        m_speed = m_speed >= 1024 ? m_speed / 2 : 0;
    report();
    m_baseline = m_received;
    m_lastSampleMs = now;
}

} // namespace cvn
