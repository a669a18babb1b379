// A download speed limit as typed (the settings screen, `cvn settings set`, `cvn install
// --limit`): any bytes are no limit, or a speed from 0.1 to 10000 MB/s with one decimal;
// a value that is not taken always says why, and "off" and nothing say nothing.
#include "install/download_limit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const cvn::DownloadLimitReading reading = cvn::downloadLimitFromText(text);
    if (reading.limit) {
        const double tenths = *reading.limit * 10.0;
        if (!reading.error.empty() || *reading.limit < 0.1 || *reading.limit > 10000.0 ||
            std::fabs(tenths - std::round(tenths)) > 1e-6)
            std::abort();
        const std::int64_t bytes = cvn::downloadLimitBytesPerSecond(reading.limit);
        if (bytes < 104'857 || bytes > 10'485'760'000LL)
            std::abort();
    } else if (reading.error.empty() && text.find_first_not_of(" \t") != std::string_view::npos &&
               text.find("off") == std::string_view::npos) {
        std::abort(); // a text that is neither empty nor "off" was dropped without a word
    }
    return 0;
}
