// The job lock file names its holder; another process reads whatever the file holds.
// Any text gives a holder (process id 0 when unreadable), and a named holder survives
// a round trip.
#include "platform/job_lock.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const cvn::platform::JobLockHolder holder = cvn::platform::parseJobLockHolder(text);
    if (holder.processId < 0 || (holder.processId == 0 && !holder.program.empty()))
        std::abort();
    if (holder.processId > 0) {
        const auto again = cvn::platform::parseJobLockHolder(cvn::platform::jobLockHolderText(holder));
        if (again.processId != holder.processId || again.program != holder.program ||
            again.limitBytesPerSecond != holder.limitBytesPerSecond || holder.limitBytesPerSecond < 0)
            std::abort();
    }
    return 0;
}
