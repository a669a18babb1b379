#pragma once
// HTTP dates, as servers send them in the "date" header. Qt-free (fuzzed).

#include <chrono>
#include <optional>
#include <string_view>

namespace cvn {

// Parses the three forms HTTP allows: the preferred IMF-fixdate
// ("Sun, 06 Nov 1994 08:49:37 GMT") and the obsolete RFC 850
// ("Sunday, 06-Nov-94 08:49:37 GMT") and asctime ("Sun Nov  6 08:49:37 1994") forms.
// Every field is range-checked (year 1900-2200, day within its month, hour 0-23,
// minute 0-59, second 0-60); anything else answers none. A two-digit RFC 850 year below 70 is
// 20xx, otherwise 19xx. The weekday name must be a weekday name but is not checked
// against the date.
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text);

} // namespace cvn
