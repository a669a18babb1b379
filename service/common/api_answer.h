#pragma once
// An answer to one API request, independent of the HTTP library: the status and the
// JSON body. Errors carry {"error": text}; the launcher reads that member.

#include <string>
#include <string_view>

#include "core/json.h"

namespace cvn::service {

struct ApiAnswer {
    int status = 200;
    Json body;
};

inline ApiAnswer errorAnswer(int status, std::string_view error)
{
    return ApiAnswer{status, Json{{"error", error}}};
}

inline ApiAnswer okAnswer() { return ApiAnswer{200, Json{{"ok", true}}}; }

// Bodies of API requests are bounded; larger ones are refused before they are read.
constexpr std::size_t kMaxApiBodyBytes = 64 * 1024;

} // namespace cvn::service
