/*
 * Turns numbers into short display text, grouped, shortened or with one fixed decimal.
 */
#include "ui/rules/count_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace cvn {
namespace {

std::string oneDecimal(double value)
{
    // Rounding comes before the choice of format, so 1.96 becomes 2.0 and prints as "2", not
    // "2.0".
    const double rounded = std::round(value * 10.0) / 10.0;
    char text[64];
    if (rounded == std::floor(rounded))
        std::snprintf(text, sizeof text, "%.0f", rounded);
    else
        std::snprintf(text, sizeof text, "%.1f", rounded);
    return text;
}

} // namespace

std::string groupedCount(std::int64_t count)
{
    const bool negative = count < 0;
    // The sign is cut from the text instead of negating the number, which would overflow for the
    // smallest 64-bit value.
    std::string digits = std::to_string(count);
    if (negative)
        digits.erase(0, 1);
    std::string out;
    // The first group takes the one to three digits left over: 1234567 has seven, so "1" comes
    // first, then "234" and "567".
    const std::size_t leading = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, leading);
    for (std::size_t i = leading; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits, i, 3);
    }
    return negative ? "-" + out : out;
}

std::string compactCount(std::int64_t count)
{
    if (count >= 1'000'000)
        return oneDecimal(static_cast<double>(count) / 1'000'000.0) + "M";
    // Negative counts also end here and are written in full.
    if (count < 1000)
        return std::to_string(count);
    return oneDecimal(static_cast<double>(count) / 1000.0) + "K";
}

} // namespace cvn

namespace cvn {

std::string fixedOneDecimal(double value)
{
    // Working in whole tenths takes the sign after rounding: -0.04 gives 0 and no minus, while
    // -1.25 gives -13 and "-1.3".
    const long long tenths = std::llround(value * 10.0);
    const long long whole = std::llabs(tenths) / 10;
    const std::string sign = tenths < 0 ? "-" : "";
    return sign + std::to_string(whole) + "." + std::to_string(std::llabs(tenths) % 10);
}

} // namespace cvn
