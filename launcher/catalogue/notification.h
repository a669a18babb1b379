#pragma once
// One account notification, as the notifications feed delivers it.

#include <chrono>
#include <cstdint>
#include <string>

namespace cvn {

struct Notification {
    std::int64_t id = 0;
    std::string kind = "info";
    std::string title;
    std::chrono::system_clock::time_point createdAt; // shown in local time
    bool read = false;
};

} // namespace cvn
