/*
 * Words the time between two moments by elapsed whole units, not by calendar days, testing from
 * the smallest unit up.
 */
#include "catalogue/relative_time.h"

#include "core/clock.h"

namespace cvn {

std::string relativeTimeText(std::chrono::system_clock::time_point moment, std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto elapsed = now - moment;
    // The cast drops fractions, so 119 seconds count as 1 minute. A future moment gives zero or
    // less and ends in the first branch.
    const auto wholeMinutes = duration_cast<minutes>(elapsed).count();
    if (wholeMinutes < 1)
        return "Just now";
    if (wholeMinutes < 60)
        return wholeMinutes == 1 ? "1 minute ago" : std::to_string(wholeMinutes) + " minutes ago";
    const auto wholeHours = duration_cast<hours>(elapsed).count();
    if (wholeHours <= 23)
        return wholeHours == 1 ? "1 hour ago" : std::to_string(wholeHours) + " hours ago";
    if (wholeHours <= 47)
        return "Yesterday";
    // At least 48 hours have passed here, so the count starts at 2 and needs no singular.
    return std::to_string(wholeHours / 24) + " days ago";
}

std::string relativeTimeText(std::chrono::system_clock::time_point moment)
{
    return relativeTimeText(moment, clock().now());
}

} // namespace cvn
