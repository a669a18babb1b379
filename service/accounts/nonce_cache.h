#pragma once
// The replay cache of signed requests, in the store, so that every instance sharing it
// refuses a request another one has seen. A nonce is remembered until the request's
// timestamp leaves the accepted window; a request whose timestamp is outside the
// window is refused as stale before it gets here, so every replay of a remembered
// request is caught. Instances' clocks may differ by up to the window: the sweep
// forgets a nonce only a window after its request left the sweeping instance's
// window, so an instance whose clock is behind still finds it. (Clocks further apart
// than the window would also refuse a launcher's fresh requests on one of them.)

#include <atomic>
#include <cstdint>
#include <string>

namespace cvn::service {

class Database;

class NonceCache {
public:
    // windowSeconds: how far a timestamp may be from the service's time either way.
    NonceCache(Database& db, std::int64_t windowSeconds) : m_db(db), m_window(windowSeconds) {}

    // True when the nonce was not seen within the window (it is remembered now);
    // false for a replay. One statement decides, so two instances given the same
    // request at once accept it once.
    bool remember(const std::string& nonce, std::int64_t requestTimestamp, std::int64_t now);

private:
    Database& m_db;
    std::int64_t m_window;
    std::atomic<std::int64_t> m_nextSweep{0};
};

} // namespace cvn::service
