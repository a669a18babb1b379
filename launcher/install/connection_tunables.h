#pragma once
// The fixed limits of a download run's connections, in one place so that tests can
// shrink them. The defaults are the launcher's.

#include "core/clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace cvn {

struct ConnectionTunables {
    // Requests running at the same time, across all files of a run.
    std::size_t requestSlots = 12;
    // From starting a request until its connection is open.
    Millis connectLimit{15'000};
    // From sending the request until the answer's head has arrived.
    Millis responseLimit{30'000};
    // Longest silence of the server while the body streams.
    Millis idleLimit{20'000};
    // A request must receive at least slowWindowBytes in every slowWindow.
    Millis slowWindow{30'000};
    std::uint64_t slowWindowBytes = 65'536;

    // The balancer samples every running request each period; it acts only when
    // at least minimumPeers requests have two samples or more and the others'
    // median speed is at least floor; a request slower than fraction × that median
    // gets a strike, and strikesToAbort strikes in a row end it.
    Millis balancerPeriod{5'000};
    double balancerFloor = 1'048'576.0; // bytes per second
    double balancerFraction = 0.25;
    int strikesToAbort = 2;
    std::size_t minimumPeers = 3;

    // After more than this many consecutive failed requests the client is replaced,
    // at most once per recyclingSpacing.
    int failuresBeforeRecycling = 3;
    Millis recyclingSpacing{20'000};

    // The download client: connections per host, and how long an idle connection
    // may wait for reuse.
    long connectionsPerHost = 14;
    std::chrono::seconds idleConnectionLifetime{30};
    // Body bytes buffered per request before the connection is paused until the
    // writer catches up.
    std::size_t bufferedBytesPerRequest = 1 << 20;
    // libcurl's receive buffer per request: larger reads from the socket mean fewer
    // pieces handed to the writer, each a wake-up of the transfer coroutines.
    long receiveBufferBytes = 256 << 10;
};

} // namespace cvn
