#pragma once
// How player counts are written: in full with thousands separators (the top bar's
// "Online" pill) or shortened (the library cards).

#include <cstdint>
#include <string>

namespace cvn {

// 1234567 -> "1,234,567"; 999 -> "999"; negative numbers keep their sign.
std::string groupedCount(std::int64_t count);

// 950 -> "950", 1500 -> "1.5K", 2000 -> "2K", 2345678 -> "2.3M", 999999 -> "1000K":
// one decimal place, dropped when it is zero.
std::string compactCount(std::int64_t count);

// value with exactly one decimal, rounded half away from zero, always with a point
// whatever the process locale: 5.25 -> "5.3", 2 -> "2.0", -0.04 -> "0.0".
std::string fixedOneDecimal(double value);

} // namespace cvn
