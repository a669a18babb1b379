/*
 * Turns an ISO date-time text into a system clock time, reading strictly from left to right. The
 * cursor hands out fixed-width numbers and optional separators, and the parser gives up at the
 * first part that does not fit. Date, time and offset are range-checked before any arithmetic. A
 * text with an offset is computed directly in UTC, while one without goes through the C library's
 * local time rules.
 */
#include "core/iso_date_time.h"

#include <ctime>

namespace cvn {
namespace {

using namespace std::chrono;

// Years the system clock holds on every platform (64-bit nanoseconds reach 1678-2262).
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2200;

// A read position in the text. When take() or digits() fails, the position stays where it was, so
// the caller can try another form.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c)
    {
        // peek() answers '\0' at the end, so the atEnd() test keeps take('\0') from stepping past
        // the text.
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    // Exactly count decimal digits.
    std::optional<int> digits(int count)
    {
        if (m_text.size() - m_pos < static_cast<std::size_t>(count))
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = m_text[m_pos + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        m_pos += static_cast<std::size_t>(count);
        return value;
    }
    // One or more digits as a fraction of a second, in microseconds (extra digits dropped).
    std::optional<int> fractionMicros()
    {
        int micros = 0;
        int used = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            // Digits after the sixth are consumed but not counted, which cuts rather than rounds
            // and keeps the value within an int.
            if (used < 6) {
                micros = micros * 10 + (peek() - '0');
                ++used;
            }
            ++m_pos;
        }
        if (used == 0)
            return std::nullopt;
        // Pads a short fraction to six places: ".5" is read as 5 and becomes 500000 microseconds.
        for (; used < 6; ++used)
            micros *= 10;
        return micros;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<system_clock::time_point> parseIsoDateTime(std::string_view text)
{
    Cursor in(text);
    const auto y = in.digits(4);
    if (!y || !in.take('-'))
        return std::nullopt;
    const auto mo = in.digits(2);
    if (!mo || !in.take('-'))
        return std::nullopt;
    const auto d = in.digits(2);
    if (!d)
        return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
    // ok() checks the day against the month and leap year, so 2023-02-29 is refused and 2024-02-29
    // passes.
    if (!date.ok() || *y < kFirstYear || *y > kLastYear)
        return std::nullopt;

    int hh = 0, mm = 0, ss = 0, micros = 0;
    // Once the separator is taken, hours and minutes are required; a date alone keeps midnight.
    if (in.take('T') || in.take(' ')) {
        const auto h = in.digits(2);
        if (!h || !in.take(':'))
            return std::nullopt;
        const auto m = in.digits(2);
        if (!m)
            return std::nullopt;
        hh = *h;
        mm = *m;
        if (in.take(':')) {
            const auto s = in.digits(2);
            if (!s)
                return std::nullopt;
            ss = *s;
            if (in.take('.') || in.take(',')) {
                const auto f = in.fractionMicros();
                if (!f)
                    return std::nullopt;
                micros = *f;
            }
        }
        if (hh > 23 || mm > 59 || ss > 59)
            return std::nullopt;
    }

    // Stays empty when the text names no offset, which is different from "Z" with its offset of
    // zero.
    std::optional<minutes> offset;
    if (in.take('Z')) {
        offset = minutes(0);
    } else if (in.peek() == '+' || in.peek() == '-') {
        const bool negative = in.peek() == '-';
        in.take(in.peek());
        const auto oh = in.digits(2);
        if (!oh)
            return std::nullopt;
        int om = 0;
        // Minutes may be left out, but a colon must be followed by them: "+02" and "+0230" pass,
        // "+02:" does not.
        if (!in.atEnd()) {
            in.take(':');
            const auto m = in.digits(2);
            if (!m)
                return std::nullopt;
            om = *m;
        }
        if (*oh > 23 || om > 59)
            return std::nullopt;
        offset = minutes((*oh * 60 + om) * (negative ? -1 : 1));
    }
    if (!in.atEnd())
        return std::nullopt;

    const auto timeOfDay = hours(hh) + minutes(mm) + seconds(ss) + microseconds(micros);
    // The offset is subtracted to get UTC: 12:00 at -05:30 has an offset of -330 minutes and gives
    // 17:30.
    if (offset)
        return time_point_cast<system_clock::duration>(sys_days(date) + timeOfDay - *offset);

    std::tm local{};
    local.tm_year = *y - 1900;
    local.tm_mon = *mo - 1;
    local.tm_mday = *d;
    local.tm_hour = hh;
    local.tm_min = mm;
    local.tm_sec = ss;
    // A negative value lets mktime decide whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    // std::tm holds whole seconds only, so the fraction is added after the conversion.
    return time_point_cast<system_clock::duration>(system_clock::from_time_t(seconds) + microseconds(micros));
}

} // namespace cvn
