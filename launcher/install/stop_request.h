#pragma once
// Pause and cancel of a download run. Set from the interface thread, read by the
// transfer thread at every loop, wait and chunk, so they are atomic flags.

#include <atomic>

namespace cvn {

struct StopRequest {
    std::atomic<bool> pause{false};
    std::atomic<bool> cancel{false};

    bool any() const { return pause.load() || cancel.load(); }
};

} // namespace cvn
