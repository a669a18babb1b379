#pragma once
// How a request ends when the balancer finds it much slower than the other
// connections of the run. The downloader repeats such a request (it is not a
// failure and uses up no attempt).

#include <stdexcept>

namespace cvn {

class SlowConnectionSignal : public std::runtime_error {
public:
    SlowConnectionSignal() : std::runtime_error("slower than the other connections") {}
};

} // namespace cvn
