#pragma once
// "self_update.json": written in the data folder just before the installer starts,
// read and removed at the next start to tell whether the update took effect.
// Qt-free, so the reader can be fuzzed.

#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// The wall clock's moments (the same type as WallTime, without the clock's Qt side).
using SystemTime = std::chrono::system_clock::time_point;

inline constexpr const char* kSelfUpdateRecordName = "self_update.json";

struct SelfUpdateRecord {
    std::string from;               // the version that started the installer
    std::string to;                 // the version being installed ("new" when unknown)
    SystemTime at;                   // the moment of the attempt
    std::optional<std::string> log; // full path of the installer's log
};

// The file's text: {"from", "to", "at" (UTC, ISO 8601 with milliseconds and "Z"),
// "log" (left out when none)}.
std::string selfUpdateRecordText(const SelfUpdateRecord& record);

// A record counts only when "from" and "to" are texts and "at" (a non-text value is
// turned into its JSON text first) reads as a date-time; "log" is kept when it is
// text. None for anything else.
std::optional<SelfUpdateRecord> readSelfUpdateRecord(std::string_view text);

// "failed" while the running launcher is still older than the version the record
// installed, else "completed".
bool updateFailed(const SelfUpdateRecord& record, std::string_view runningVersion);

// The report of the last update for "POST /v1/diagnostics", members in this order:
// "kind" "selfupdate", "launcher", "build" (the record's "to"), "outcome",
// "error" (the setup log digest; only when failed), "seconds" since the attempt.
Json lastUpdateReport(const SelfUpdateRecord& record, std::string_view runningVersion,
                      const std::optional<std::string>& setupLogDigest, SystemTime now);

// UTC, ISO 8601 with milliseconds and "Z": "2026-12-16T06:24:21.123Z".
std::string utcIsoMillis(SystemTime moment);

} // namespace cvn
