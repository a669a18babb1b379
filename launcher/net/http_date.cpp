/*
 * Tries three date layouts in turn and converts the first match to a time point. Each layout
 * function starts its own Reader at the beginning of the text, so a failed attempt leaves nothing
 * behind for the next. These functions check only the layout and collect Fields; toTimePoint
 * checks the ranges. Once a layout has matched, a value out of range is final and no other layout
 * is tried.
 */
#include "net/http_date.h"

#include <array>

namespace cvn {
namespace {

constexpr std::array<std::string_view, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2200;
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A cursor over the text; every reader consumes exactly what it accepts.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool literal(std::string_view expected)
    {
        // substr stops at the end of the text, so input that is too short simply compares unequal.
        // On a mismatch nothing is consumed, which lets callers try an alternative at the same
        // position.
        if (m_text.substr(0, expected.size()) != expected)
            return false;
        m_text.remove_prefix(expected.size());
        return true;
    }

    template <std::size_t N>
    std::optional<int> oneOf(const std::array<std::string_view, N>& names)
    {
        // The first matching name wins. The order does not matter, because no name in these lists
        // is the beginning of another in the same list.
        for (std::size_t i = 0; i < N; ++i) {
            if (literal(names[i]))
                return static_cast<int>(i);
        }
        return std::nullopt;
    }

    // Exactly `count` decimal digits.
    std::optional<int> digits(std::size_t count)
    {
        if (m_text.size() < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = m_text[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            // "94" is built as 0, 9, 94. Callers ask for at most four digits, so the value cannot
            // overflow an int.
            value = value * 10 + (c - '0');
        }
        // The cursor moves only after all the digits have been accepted, so a failure consumes
        // nothing.
        m_text.remove_prefix(count);
        return value;
    }

    bool atEnd() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

// Numbers as read from the text, not yet range-checked. The month is 0-based because it is the
// index into kMonths.
struct Fields {
    int year = 0;
    int month = 0; // 0-based
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "HH:MM:SS"
bool readTime(Reader& in, Fields& f)
{
    // Any two digits pass here, even "99"; toTimePoint rejects them later. The fields are written
    // only once the whole time has been read.
    const auto h = in.digits(2);
    if (!h || !in.literal(":"))
        return false;
    const auto m = in.digits(2);
    if (!m || !in.literal(":"))
        return false;
    const auto s = in.digits(2);
    if (!s)
        return false;
    f.hour = *h;
    f.minute = *m;
    f.second = *s;
    return true;
}

std::optional<Fields> imfFixdate(std::string_view text)
{
    Reader in(text);
    Fields f;
    // "Sunday, ..." matches "Sun" and then fails on the comma, since "d" follows. That is how the
    // long form falls through to rfc850.
    if (!in.oneOf(kShortDays) || !in.literal(", "))
        return std::nullopt;
    const auto day = in.digits(2);
    if (!day || !in.literal(" "))
        return std::nullopt;
    const auto month = in.oneOf(kMonths);
    if (!month || !in.literal(" "))
        return std::nullopt;
    const auto year = in.digits(4);
    // Requiring the end of the text rejects a valid date with anything after it.
    if (!year || !in.literal(" ") || !readTime(in, f) || !in.literal(" GMT") || !in.atEnd())
        return std::nullopt;
    f.day = *day;
    f.month = *month;
    f.year = *year;
    return f;
}

std::optional<Fields> rfc850(std::string_view text)
{
    Reader in(text);
    Fields f;
    if (!in.oneOf(kLongDays) || !in.literal(", "))
        return std::nullopt;
    const auto day = in.digits(2);
    if (!day || !in.literal("-"))
        return std::nullopt;
    const auto month = in.oneOf(kMonths);
    if (!month || !in.literal("-"))
        return std::nullopt;
    const auto year = in.digits(2);
    if (!year || !in.literal(" ") || !readTime(in, f) || !in.literal(" GMT") || !in.atEnd())
        return std::nullopt;
    f.day = *day;
    f.month = *month;
    // "69" becomes 2069, "70" becomes 1970 and "94" becomes 1994.
    f.year = *year < 70 ? 2000 + *year : 1900 + *year;
    return f;
}

std::optional<Fields> asctime(std::string_view text)
{
    Reader in(text);
    Fields f;
    if (!in.oneOf(kShortDays) || !in.literal(" "))
        return std::nullopt;
    const auto month = in.oneOf(kMonths);
    if (!month || !in.literal(" "))
        return std::nullopt;
    // The day is two digits or a blank and one digit.
    std::optional<int> day = in.literal(" ") ? in.digits(1) : in.digits(2);
    if (!day || !in.literal(" ") || !readTime(in, f) || !in.literal(" "))
        return std::nullopt;
    // In this layout the year comes last and no zone is named; the result is treated as UTC like
    // the other two.
    const auto year = in.digits(4);
    if (!year || !in.atEnd())
        return std::nullopt;
    f.day = *day;
    f.month = *month;
    f.year = *year;
    return f;
}

std::optional<std::chrono::system_clock::time_point> toTimePoint(const Fields& f)
{
    using namespace std::chrono;
    // Beyond these years the moment does not fit the clock's nanosecond count.
    if (f.year < kFirstYear || f.year > kLastYear)
        return std::nullopt;
    // "Nov" has index 10 and becomes month 11.
    const year_month_day date{year(f.year), month(static_cast<unsigned>(f.month + 1)),
                              day(static_cast<unsigned>(f.day))};
    // ok() knows the length of each month, so 31 April and 29 February of a common year are
    // refused. Second 60 admits a leap second: 23:59:60 comes out as 00:00:00 of the next day.
    if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 60)
        return std::nullopt;
    // sys_days counts from 1970-01-01 UTC, so the sum needs no time zone conversion.
    return sys_days(date) + hours(f.hour) + minutes(f.minute) + seconds(f.second);
}

} // namespace

std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text)
{
    std::optional<Fields> fields = imfFixdate(text);
    if (!fields)
        fields = rfc850(text);
    if (!fields)
        fields = asctime(text);
    if (!fields)
        return std::nullopt;
    return toTimePoint(*fields);
}

} // namespace cvn
