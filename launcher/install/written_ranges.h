#pragma once
// The byte ranges of a file known to be on the disk (blocks written in this run or
// found done in its journal), merged where they touch, so that the hasher following a
// block transfer can ask how far the data reaches without a gap from a given offset.

#include <cstdint>
#include <map>

namespace cvn {

class WrittenRanges {
public:
    // The bytes first..end-1 are on the disk.
    void add(std::int64_t first, std::int64_t end);
    // The end of the run of written bytes that holds offset, or offset itself when
    // the byte at offset was not written.
    std::int64_t reachFrom(std::int64_t offset) const;

private:
    std::map<std::int64_t, std::int64_t> m_ends; // first byte -> end, disjoint, not touching
};

} // namespace cvn
