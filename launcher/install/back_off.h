#pragma once
// Waiting between attempts, and every other wait of a download run, on clock(): the
// wait is cut into steps so that a pause or cancel ends it within one step.

#include "core/clock.h"
#include "install/download_tunables.h"
#include "install/stop_request.h"

#include <qcoro/qcorotask.h>

namespace cvn {

// The wait before attempt (>= 2): first * 2^(attempt - 2), at most the cap, times
// 0.75 + 0.5 * random01 (random01 in [0, 1)), rounded to whole milliseconds.
Millis backOffDelay(int attempt, double random01, const DownloadTunables& tunables);

// Waits total in steps of step. Answers true when the time passed, false when stop
// was requested first (checked before every step).
QCoro::Task<bool> waitUnlessStopped(Millis total, Millis step, const StopRequest& stop);

} // namespace cvn
