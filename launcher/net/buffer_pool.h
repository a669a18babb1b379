#pragma once
// Body buffers kept for the next request of a client. A large body streams through
// two buffers of about a megabyte per request; fresh ones for every request would
// cost page faults and allocator work on each of them, which at hundreds of
// megabytes a second shows as a good part of the download's CPU time.

#include <cstddef>
#include <string>
#include <vector>

namespace cvn {

class BufferPool {
public:
    // Holds at most keep buffers; more given back are freed.
    explicit BufferPool(std::size_t keep) : m_keep(keep) {}

    // An empty buffer, with the capacity of one given back when there is one.
    std::string take();
    void giveBack(std::string buffer);

private:
    std::size_t m_keep;
    std::vector<std::string> m_spare;
};

} // namespace cvn
