/*
 * Each timer pass turns the bytes counted since the previous one into a speed per request,
 * compares it with the median of the others and aborts a request once its strikes reach the limit.
 * Nothing is judged before start sets the timer.
 */
#include "install/throughput_balancer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cvn {

ThroughputBalancer::EntryId ThroughputBalancer::add(std::function<void()> abort)
{
    const EntryId id = m_nextId++;
    m_entries[id].abort = std::move(abort);
    return id;
}

void ThroughputBalancer::addBytes(EntryId id, std::uint64_t bytes)
{
    const auto found = m_entries.find(id);
    if (found != m_entries.end())
        found->second.bytes += bytes;
}

void ThroughputBalancer::hold(EntryId id)
{
    const auto found = m_entries.find(id);
    if (found != m_entries.end())
        found->second.held = true;
}

void ThroughputBalancer::start()
{
    m_timer = clock().periodic(m_tunables.balancerPeriod, [this] { pass(); });
}

void ThroughputBalancer::pass()
{
    const double seconds = std::chrono::duration<double>(m_tunables.balancerPeriod).count();
    std::vector<MeterEntry*> considered;
    for (auto& [id, entry] : m_entries) {
        entry.speed = static_cast<double>(entry.bytes - entry.lastBytes) / seconds;
        entry.lastBytes = entry.bytes;
        ++entry.samples;
        // A first sample may cover only part of a period, so its speed is not used.
        if (entry.samples >= 2)
            considered.push_back(&entry);
    }
    // Returning here leaves strikes and held marks untouched for the next pass that judges.
    if (considered.size() < m_tunables.minimumPeers)
        return;

    std::vector<EntryId> marked;
    for (auto& [id, entry] : m_entries) {
        if (entry.samples < 2)
            continue;
        if (std::exchange(entry.held, false)) {
            entry.strikes = 0;
            continue;
        }
        std::vector<double> others;
        for (const MeterEntry* other : considered) {
            if (other != &entry)
                others.push_back(other->speed);
        }
        if (others.empty())
            continue;
        std::sort(others.begin(), others.end());
        // An even count takes the upper middle: 100, 200, 300 and 400 give 300.
        const double median = others[others.size() / 2];
        if (median >= m_tunables.balancerFloor && entry.speed < m_tunables.balancerFraction * median) {
            if (++entry.strikes >= m_tunables.strikesToAbort)
                marked.push_back(id);
        } else {
            entry.strikes = 0;
        }
    }
    // Aborts wait until the loop ends, as erasing inside it would invalidate its iterator. If one
    // abort removes another marked id, the look-up creates an empty entry, which is erased without
    // a call.
    for (const EntryId id : marked) {
        std::function<void()> abort = std::move(m_entries[id].abort);
        m_entries.erase(id);
        if (abort)
            abort();
    }
}

} // namespace cvn
