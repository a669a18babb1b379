#pragma once
// The process-wide debug output. Diagnostic lines are always produced; start-up
// replaces the sink with one that discards them (the shipped behaviour), or, in
// development builds with CVN_DEBUG_LOG set, with one that appends them to that file.
// Never pass a token, key or password here.

#include <functional>
#include <string>
#include <string_view>

namespace cvn {

using DebugSink = std::function<void(std::string_view line)>;

// Writes one diagnostic line (thread-safe).
void debugOutput(std::string_view line);

// Replaces the sink; an empty function discards every line.
void setDebugSink(DebugSink sink);

// A sink that appends each line, time-stamped, to the file at path.
DebugSink fileDebugSink(const std::string& path);

// The sink start-up installs: discard, unless overrides are built in and
// CVN_DEBUG_LOG names a file.
void installStartupDebugSink();

} // namespace cvn
