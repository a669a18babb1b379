/*
 * Passes diagnostic lines to one process-wide sink guarded by a mutex, which start-up sets to a
 * file writer or to nothing.
 */
#include "core/debug_log.h"

#include "core/build_settings.h"
#include "core/time_text.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace cvn {
namespace {

std::mutex g_mutex;
DebugSink g_sink; // empty: discard

} // namespace

void debugOutput(std::string_view line)
{
    std::lock_guard lock(g_mutex);
    // The sink runs with the mutex held, so it must not call debugOutput or setDebugSink itself.
    if (g_sink)
        g_sink(line);
}

void setDebugSink(DebugSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

DebugSink fileDebugSink(const std::string& path)
{
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "ab"), [](std::FILE* f) {
        if (f)
            std::fclose(f);
    });
    if (!file)
        return {};
    // The lambda shares ownership of the file, which closes when the last copy of the sink goes.
    return [file](std::string_view line) {
        const std::string stamp = localIsoTimestamp(std::chrono::system_clock::now());
        std::fprintf(file.get(), "%s %.*s\n", stamp.c_str(), static_cast<int>(line.size()), line.data());
        std::fflush(file.get());
    };
}

void installStartupDebugSink()
{
    const std::string path = developmentOverride("CVN_DEBUG_LOG");
    setDebugSink(path.empty() ? DebugSink{} : fileDebugSink(path));
}

} // namespace cvn
