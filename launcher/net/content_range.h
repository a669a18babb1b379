#pragma once
// The Content-Range header of a 206 answer ("bytes FIRST-LAST/COMPLETE" or
// "bytes FIRST-LAST/*"), and the check that an answer carries exactly the bytes a
// range request asked for. A server that answers another range, several ranges
// (multipart) or none at all must not have its bytes written at the requested
// offset. Qt-free so that it can be fuzzed.

#include "net/http_message.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvn {

struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;                      // inclusive, first <= last
    std::optional<std::int64_t> completeLength; // none for "*"; when known, last < it
};

// Answers none for anything but one well-formed satisfied range (an unsatisfied
// "bytes */N" included).
std::optional<ContentRange> parseContentRange(std::string_view value);

// Whether a 206 answer's head covers exactly first..last (last none: from first to
// the end of the file). Answers false without a well-formed Content-Range.
bool answersRange(const HttpHead& head, std::int64_t first, std::optional<std::int64_t> last);

} // namespace cvn
