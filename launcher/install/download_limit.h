#pragma once
// The player's download speed limit: a speed in MB/s with one decimal (1 MB is
// 1,048,576 bytes, the unit the download panel shows speeds in), or none, the default:
// no limit. One limit caps a whole download run, all of its connections together.
//
// A value from outside (the settings file, `cvn settings set`, `cvn install --limit`)
// that is no speed from 0.1 to 10000 MB/s (0, negative, not a number, absurdly large)
// means no limit; the reader answers why, for the log line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

struct DownloadLimitReading {
    std::optional<double> limit; // MB/s rounded to one decimal; none: no limit
    std::string error;           // why a value was not taken (then limit is none)
};

// A number as the settings file holds it.
DownloadLimitReading downloadLimitFromNumber(double megabytesPerSecond);
// A text as typed: "12.5", "12", " 7.25 " (rounded to 7.3); "off" or "" for no limit.
DownloadLimitReading downloadLimitFromText(std::string_view text);

// Bytes per second of a limit; 0 for none.
std::int64_t downloadLimitBytesPerSecond(std::optional<double> limit);
// The limit a rate in bytes per second keeps to (the transfer thread's live value,
// another process's announced one): none for 0 or less, else MB/s to one decimal,
// so that downloadLimitBytesPerSecond's answers come back as they were.
std::optional<double> downloadLimitOfRate(std::int64_t bytesPerSecond);

// "12.5" for the settings field and the command line; "off" without a limit.
std::string downloadLimitValueText(std::optional<double> limit);

} // namespace cvn
