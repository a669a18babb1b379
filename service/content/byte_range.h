#pragma once
// The one byte range a download request may ask for, from its "Range" header.
// Accepted forms ("bytes" in any letter case, no blanks, decimal numbers):
//   bytes=FIRST-LAST   bytes FIRST to LAST; a LAST past the end is cut to the last byte
//   bytes=FIRST-       from FIRST to the end
//   bytes=-N           the last N bytes (the whole file when N exceeds its size)
// Anything else (several ranges, other units, FIRST after LAST, junk) is malformed; a
// range that starts at or past the end, or a suffix of 0 bytes, is unsatisfiable.
// The download server answers both with 416, so a client never takes a whole file for
// the part it asked for.

#include <cstdint>
#include <string_view>

namespace cvn::service {

struct ByteRange {
    enum class Kind { whole, part, unsatisfiable, malformed };
    Kind kind = Kind::whole;
    std::int64_t first = 0; // with part: the first and last byte, inclusive
    std::int64_t last = -1;

    bool operator==(const ByteRange&) const = default;
};

// header: the Range header's value, or empty when the request has none (whole).
ByteRange parseByteRange(std::string_view header, std::int64_t size);

} // namespace cvn::service
