/*
 * Installs a debug sink that copies each line into a vector, and replaces it with an empty sink on
 * destruction.
 */
#pragma once
// Collects the debug-output lines written while it lives.

#include "core/debug_log.h"

#include <string>
#include <vector>

namespace cvn::test {

class DebugCapture {
public:
    DebugCapture()
    {
        setDebugSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    ~DebugCapture() { setDebugSink({}); }
    // The sink captures this object's address, and a copy's destructor would remove the sink while
    // the original still collects.
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

} // namespace cvn::test
