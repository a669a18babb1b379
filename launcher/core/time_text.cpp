/*
 * Formats a moment as local time text. Both stamps take the calendar fields from localCalendar and
 * work out the fraction of a second from the time since the epoch, because std::tm holds whole
 * seconds only.
 */
#include "core/time_text.h"

#include <cstdio>
#include <cstdlib>

namespace cvn {

std::tm localCalendar(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

std::string localIsoTimestamp(std::chrono::system_clock::time_point moment)
{
    const std::tm local = localCalendar(moment);
    // The remainder keeps its sign, so a moment before the epoch gives a negative one; adding 1000
    // below turns -250 into 750.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() % 1000;
    char offset[8];
    std::strftime(offset, sizeof offset, "%z", &local); // +hhmm
    char out[48];
    // The offset is cut in two to put the colon in: "+0100" gives "+01" and, from index 3, "00".
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%.3s:%.2s", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis < 0 ? millis + 1000 : millis), offset, offset + 3);
    return out;
}

std::string logFileTimestamp(std::chrono::system_clock::time_point moment)
{
    const std::tm local = localCalendar(moment);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count() % 1000000;
    if (micros < 0)
        micros += 1000000;
    char out[48];
    const int length = std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900,
                                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                                     static_cast<int>(micros / 1000));
    std::string stamp(out, static_cast<std::size_t>(length));
    // With 120005 microseconds the text above ends in .120 and this adds 005; with 120000 it adds
    // nothing.
    if (micros % 1000 != 0) {
        std::snprintf(out, sizeof out, "%03d", static_cast<int>(micros % 1000));
        stamp += out;
    }
    return stamp;
}

} // namespace cvn
