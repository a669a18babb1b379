/*
 * Converts between Unix seconds and the date texts of the service, using the calendar types of
 * std::chrono, so the machine's time zone plays no part. isoUtc and httpDate split the number
 * through civilOf and print its fields; parseIsoUtc goes the other way, checking digits and
 * separators by position before it computes.
 */
#include "service/common/utc_time.h"

#include <chrono>
#include <cstdio>

namespace cvn::service {
namespace {

using namespace std::chrono;

struct Civil {
    year_month_day date;
    hh_mm_ss<seconds> time;
};

Civil civilOf(std::int64_t unix)
{
    const sys_seconds moment{seconds(unix)};
    // floor, not truncation, keeps the time of day from going negative before 1970: -1 becomes day
    // -1 and 23:59:59.
    const sys_days day = floor<days>(moment);
    return {year_month_day(day), hh_mm_ss<seconds>(moment - day)};
}

// Takes exactly count digits, refusing signs and blanks, and leaves out untouched on failure.
// Callers ask for at most four, so value cannot overflow.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out)
{
    if (at + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

} // namespace

std::string isoUtc(std::int64_t unix)
{
    const Civil c = civilOf(unix);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(c.date.year()),
                  unsigned(c.date.month()), unsigned(c.date.day()), int(c.time.hours().count()),
                  int(c.time.minutes().count()), int(c.time.seconds().count()));
    return buffer;
}

std::optional<std::int64_t> parseIsoUtc(std::string_view text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length test must stay ahead of text[4] and text[7], which it keeps in range.
    if (!readDigits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !readDigits(text, 5, 2, mo)
        || text[7] != '-' || !readDigits(text, 8, 2, d))
        return std::nullopt;
    const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Refuses dates the calendar lacks, such as 2023-02-29 or month 13.
    if (!date.ok())
        return std::nullopt;
    std::int64_t offset = 0;
    if (text.size() > 10) {
        // 20 is the 19 characters of date and time plus at least one for the zone.
        if (text.size() < 20 || text[10] != 'T' || !readDigits(text, 11, 2, h) || text[13] != ':'
            || !readDigits(text, 14, 2, mi) || text[16] != ':' || !readDigits(text, 17, 2, s))
            return std::nullopt;
        if (h > 23 || mi > 59 || s > 59)
            return std::nullopt;
        const std::string_view zone = text.substr(19);
        // Fractions of a second end up in zone and are refused: ".5Z" is neither "Z" nor six
        // characters long.
        if (zone != "Z") {
            int oh = 0, om = 0;
            if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !readDigits(zone, 1, 2, oh)
                || zone[3] != ':' || !readDigits(zone, 4, 2, om) || oh > 23 || om > 59)
                return std::nullopt;
            offset = (zone[0] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
        }
    }
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    // The offset is subtracted because local time runs ahead of UTC by it: 12:00:00+02:00 has
    // offset 7200 and gives 10:00:00 UTC.
    return days * 86400 + h * 3600 + mi * 60 + s - offset;
}

std::string httpDate(std::int64_t unix)
{
    // Fixed English names, as HTTP requires whatever the locale. Sunday comes first because
    // c_encoding counts from Sunday as 0.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Civil c = civilOf(unix);
    const weekday wd{sys_days(c.date)};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[wd.c_encoding()],
                  unsigned(c.date.day()), kMonths[unsigned(c.date.month()) - 1], int(c.date.year()),
                  int(c.time.hours().count()), int(c.time.minutes().count()), int(c.time.seconds().count()));
    return buffer;
}

} // namespace cvn::service
