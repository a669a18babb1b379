/*
 * Converts between clock time points and whole Unix seconds; half a second before 1970 becomes -1,
 * not 0.
 */
#include "service/common/clock.h"

namespace cvn::service {

std::int64_t unixSeconds(TimePoint moment)
{
    return std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
}

TimePoint fromUnixSeconds(std::int64_t seconds)
{
    return TimePoint(std::chrono::seconds(seconds));
}

} // namespace cvn::service
