#pragma once
// A switch that ends requests from outside (sign-out, a cancelled download, a
// closed window). Copies share one switch; every request started with it is ended
// when it is thrown, and a request started after that fails at once. Used on the
// thread that owns the requests.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cvn {

class AbortSignal {
public:
    AbortSignal();

    void abort();
    bool aborted() const;

    // For the transport: calls onAbort once when the switch is thrown. The answer
    // identifies the subscription for unsubscribe().
    std::uint64_t subscribe(std::function<void()> onAbort) const;
    void unsubscribe(std::uint64_t id) const;

private:
    struct State {
        bool aborted = false;
        std::uint64_t nextId = 1;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> listeners;
    };
    std::shared_ptr<State> m_state;
};

} // namespace cvn
