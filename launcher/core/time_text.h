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

// The stamp of the launcher's own log files (catalogue.log, download_errors.log):
// ISO 8601 local time with milliseconds and no offset, followed by three more digits
// only when the moment has a sub-millisecond part, e.g. "2024-05-01T13:45:10.123" or
// "2024-05-01T13:45:10.123456".
std::string logFileTimestamp(std::chrono::system_clock::time_point moment);

} // namespace cvn
