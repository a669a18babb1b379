#pragma once
// Reading the ISO 8601 date-times the service sends ("2024-05-01T13:45:10Z",
// "2024-05-01 13:45:10.123+02:00", "2024-05-01").

#include <chrono>
#include <optional>
#include <string_view>

namespace cvn {

// The moment a text names: a date, optionally "T" or a blank and hh:mm[:ss[.fraction]],
// optionally "Z" or an offset ±hh[[:]mm]. A text without an offset is local time.
// None for anything else, including out-of-range fields and years outside 1900-2200.
std::optional<std::chrono::system_clock::time_point> parseIsoDateTime(std::string_view text);

} // namespace cvn
