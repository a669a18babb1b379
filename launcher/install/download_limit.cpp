/*
 * Converts a speed limit between text, MB/s and bytes per second. Every conversion goes through a
 * whole number of tenths of a MB/s, which keeps the results to one decimal and lets values survive
 * a round trip. Text is checked for its form first and then follows the same range and rounding
 * rules as a number.
 */
#include "install/download_limit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cvn {
namespace {

constexpr long long kMinTenths = 1;        // 0.1 MB/s
constexpr long long kMaxTenths = 100'000;  // 10000 MB/s
constexpr std::int64_t kBytesPerMegabyte = 1'048'576;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits with at most one decimal point between digits: no sign, no exponent.
bool plainDecimal(std::string_view text)
{
    // A point needs a digit before it and a character after it, so ".5", "5." and "1.2.3" are all
    // refused.
    bool digits = false;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point && digits && i + 1 < text.size()) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

std::string notASpeed(std::string_view shown)
{
    return "download limit " + std::string(shown) + " is not a speed from 0.1 to 10000 MB/s; no limit";
}

} // namespace

DownloadLimitReading downloadLimitFromNumber(double megabytesPerSecond)
{
    // Bounds the value before llround, whose result is unspecified when it does not fit. The extra
    // 0.05 admits values that still round down to the maximum: 10000.04 becomes 100000 tenths.
    if (!std::isfinite(megabytesPerSecond) || megabytesPerSecond <= 0 || megabytesPerSecond > kMaxTenths / 10.0 + 0.05)
        return {std::nullopt, notASpeed(std::to_string(megabytesPerSecond))};
    const long long tenths = std::llround(megabytesPerSecond * 10.0);
    // Catches what only rounding reveals: 0.04 is positive but gives 0 tenths, while 0.05 rounds
    // up to 0.1 and is taken.
    if (tenths < kMinTenths || tenths > kMaxTenths)
        return {std::nullopt, notASpeed(std::to_string(megabytesPerSecond))};
    return {static_cast<double>(tenths) / 10.0, {}};
}

DownloadLimitReading downloadLimitFromText(std::string_view text)
{
    const std::string_view value = trimmed(text);
    if (value.empty() || value == "off")
        return {};
    const std::string shown = "\"" + std::string(value.substr(0, 32)) + "\"";
    if (value.size() > 16 || !plainDecimal(value))
        return {std::nullopt, notASpeed(shown)};
    double number = 0;
    const auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (fault != std::errc() || end != value.data() + value.size())
        return {std::nullopt, notASpeed(shown)};
    DownloadLimitReading reading = downloadLimitFromNumber(number);
    // Quotes the text as typed; the number's own message would show "0" as 0.000000.
    if (!reading.error.empty())
        reading.error = notASpeed(shown);
    return reading;
}

std::optional<double> downloadLimitOfRate(std::int64_t bytesPerSecond)
{
    if (bytesPerSecond <= 0)
        return std::nullopt;
    // A positive rate must not turn into 0, so 1000 bytes per second reads as 0.1.
    const long long tenths = std::max<long long>(kMinTenths, std::llround(double(bytesPerSecond) * 10.0 / kBytesPerMegabyte));
    return static_cast<double>(tenths) / 10.0;
}

std::int64_t downloadLimitBytesPerSecond(std::optional<double> limit)
{
    if (!limit)
        return 0;
    // 12.5 gives 125 tenths and 13107200 bytes. 0.1 is cut from 104857.6 to 104857, which
    // downloadLimitOfRate still rounds back to 0.1.
    return std::llround(*limit * 10.0) * kBytesPerMegabyte / 10;
}

std::string downloadLimitValueText(std::optional<double> limit)
{
    if (!limit)
        return "off";
    const long long tenths = std::llround(*limit * 10.0);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace cvn
