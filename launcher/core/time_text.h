#pragma once
// Time stamps as the launcher's own log files write them.

#include <chrono>
#include <ctime>
#include <string>

namespace cvn {

// Local calendar time of a moment (portable localtime).
std::tm localCalendar(std::chrono::system_clock::time_point moment);

// ISO 8601 local time with milliseconds and the UTC offset, e.g.
// "2026-12-16T05:18:09.120+01:00".
std::string localIsoTimestamp(std::chrono::system_clock::time_point moment);

} // namespace cvn
