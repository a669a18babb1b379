#include "service/storage/postgres_errors.h"

#include <array>

namespace cvn::service {

bool meansTryAgain(std::string_view sqlstate)
{
    if (sqlstate.size() != 5)
        return false;
    const std::string_view errorClass = sqlstate.substr(0, 2);
    // 08: connection exceptions; 53: insufficient resources (too many connections, out
    // of memory or disk); 57: operator intervention (shutdown, restart, cannot connect
    // now, a statement cancelled by its time-out).
    if (errorClass == "08" || errorClass == "53" || errorClass == "57")
        return true;
    // The lock time-out, the idle-in-transaction time-out, and the two ways a
    // transaction loses to a concurrent one.
    constexpr std::array<std::string_view, 4> kCodes{"55P03", "25P03", "40001", "40P01"};
    for (const std::string_view code : kCodes)
        if (sqlstate == code)
            return true;
    return false;
}

} // namespace cvn::service
