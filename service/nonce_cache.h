#pragma once
// The replay cache of signed requests. A nonce is remembered until the request's
// timestamp leaves the accepted window; a request whose timestamp is outside the
// window is refused as stale before it gets here, so every replay of a remembered
// request is caught.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cvn::service {

class NonceCache {
public:
    // windowSeconds: how far a timestamp may be from the service's time either way.
    explicit NonceCache(std::int64_t windowSeconds) : m_window(windowSeconds) {}

    // True when the nonce was not seen within the window (it is remembered now);
    // false for a replay.
    bool remember(const std::string& nonce, std::int64_t requestTimestamp, std::int64_t now);

    std::size_t size() const;

private:
    std::int64_t m_window;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::int64_t> m_seen; // nonce -> forget after
    std::int64_t m_nextSweep = 0;
};

} // namespace cvn::service
