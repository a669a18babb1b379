#pragma once
// Time texts of the service's answers: ISO 8601 UTC date-times ("2030-01-01T00:00:00Z")
// in JSON, and the HTTP date of the "Date" header, from which clients estimate their
// clock offset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::service {

// "YYYY-MM-DDTHH:MM:SSZ".
std::string isoUtc(std::int64_t unixSeconds);

// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+HH:MM"/"-HH:MM" offset, or a bare
// date "YYYY-MM-DD" (midnight UTC). Anything else, or an impossible date, is none.
std::optional<std::int64_t> parseIsoUtc(std::string_view text);

// RFC 9110 IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::int64_t unixSeconds);

} // namespace cvn::service
