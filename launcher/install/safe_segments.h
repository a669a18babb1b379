#pragma once
// Relative paths that come from a manifest (files a new build no longer ships) name
// places inside a game folder. Before one is used it is split into segments, and a
// path that could name anything outside the folder, or that the two systems would
// read differently, is refused as a whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The path's segments, split at every "/" and "\". Refused (none): an empty path; one
// holding ":" (a drive or a stream) or NUL; one starting with a separator; one with an
// empty segment ("a//b"), a "." or ".." segment, a segment with white space at either
// end, or a segment holding a control character (below code 32).
std::optional<std::vector<std::string>> safeSegments(std::string_view path);

} // namespace cvn
