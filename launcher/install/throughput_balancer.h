#pragma once
// Watches the speed of every running request of a download run and ends those that
// stay far behind the others, so a bad connection is replaced by a fresh one instead
// of holding up the run. Every period it samples each request's bytes; once at least
// minimumPeers requests have two samples or more, a request slower than fraction ×
// the median of the others (when that median is at least floor) gets a strike, a
// request that keeps up loses its strikes, and strikesToAbort strikes in a row end
// it through its abort action. A uniformly slow line is never cut short, and neither
// is a request the download speed limit held back during the period (hold()): its
// speed is the limit's doing, not the connection's. The period runs on clock(); used
// on one thread.

#include "core/clock.h"
#include "install/connection_tunables.h"

#include <cstdint>
#include <functional>
#include <map>

namespace cvn {

class ThroughputBalancer {
public:
    using EntryId = std::uint64_t;

    explicit ThroughputBalancer(const ConnectionTunables& tunables) : m_tunables(tunables) {}

    // A running request; abort ends it (with the slow-connection signal). The entry
    // is dropped before abort is called.
    EntryId add(std::function<void()> abort);
    void remove(EntryId id) { m_entries.erase(id); }
    void addBytes(EntryId id, std::uint64_t bytes);
    // The speed limit made the request wait: it is not judged at the next pass.
    void hold(EntryId id);

    void start();
    void stop() { m_timer.cancel(); }
    bool running() const { return m_timer.active(); }

private:
    struct MeterEntry {
        std::function<void()> abort;
        std::uint64_t bytes = 0;
        std::uint64_t lastBytes = 0;
        int samples = 0;
        int strikes = 0;
        double speed = 0;  // bytes per second at the last sample
        bool held = false; // by the speed limit since the last sample
    };

    void pass();

    ConnectionTunables m_tunables;
    std::map<EntryId, MeterEntry> m_entries;
    EntryId m_nextId = 1;
    TimerHandle m_timer;
};

} // namespace cvn
