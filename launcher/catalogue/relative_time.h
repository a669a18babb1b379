#pragma once
// "5 minutes ago" texts for moments in the past.

#include <chrono>
#include <string>

namespace cvn {

// "Just now" under a minute (and for moments in the future), "1 minute ago" /
// "N minutes ago" under an hour, "1 hour ago" / "N hours ago" up to 23 whole hours,
// "Yesterday" for 24 to 47 whole hours, then "N days ago".
std::string relativeTimeText(std::chrono::system_clock::time_point moment, std::chrono::system_clock::time_point now);

// The same, measured against cvn::clock().now().
std::string relativeTimeText(std::chrono::system_clock::time_point moment);

} // namespace cvn
