#pragma once
// A download server route for tests: serves one file's bytes, whole or by Range, and
// can misbehave on request (ignore ranges, answer a status, corrupt a byte, cut the
// body short, answer slowly). Every answer goes out exactly as built (chunked), so the
// server library adds no range handling of its own.

#include "pattern_bytes.h"
#include "support/tls_test_server.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cvn::test {

struct RangeRouteFaults {
    bool ignoreRange = false;     // answers 200 with the whole file to every request
    int status = 0;               // answers this status (no body) when not 0
    int statusTimes = 0;          // ... for this many requests (0: always)
    int corruptTimes = 0;         // flips a byte in this many answers
    std::int64_t cutTo = -1;      // sends at most this many bytes of each answer
    std::int64_t slowFrom = -1;   // answers requests starting at or after this offset slowly
    std::chrono::milliseconds delay{0};
};

class RangeRoute {
public:
    RangeRoute(TlsTestServer& server, std::string path, std::string content);

    std::string url() const { return m_url; }
    const std::string& content() const { return m_content; }
    // The misbehaviour to come, changed under the route's lock (the server's thread
    // reads it): route.faults()->status = 500;
    class LockedFaults {
    public:
        LockedFaults(std::mutex& mutex, RangeRouteFaults& faults) : m_lock(mutex), m_faults(faults) {}
        RangeRouteFaults* operator->() { return &m_faults; }

    private:
        std::lock_guard<std::mutex> m_lock;
        RangeRouteFaults& m_faults;
    };
    LockedFaults faults() { return LockedFaults(m_state->mutex, m_state->faults); }
    // The Range header of every request so far ("" when none).
    std::vector<std::string> ranges() const;

private:
    struct State {
        std::mutex mutex;
        RangeRouteFaults faults;
        std::vector<std::string> ranges;
        int statusAnswers = 0;
        int corruptAnswers = 0;
    };
    std::string m_url;
    std::string m_content;
    std::shared_ptr<State> m_state;
};

} // namespace cvn::test
