#pragma once
// The per-account feed records as the launcher keeps them: mission progress, bans and
// notices. The controller holds the applied values; the feed readers build them from
// the service's answers.

#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

struct MissionState {
    std::int64_t progress = 0;
    bool claimed = false;
    bool operator==(const MissionState&) const = default;
};

// An account ban or a ban from one game.
struct BanState {
    std::optional<std::string> reason;
    std::optional<std::string> until; // ISO 8601; none: permanent
    bool operator==(const BanState&) const = default;
};

// A one-off message the service hands out once; shown as a toast.
struct NoticeMessage {
    std::optional<std::string> message;
    bool operator==(const NoticeMessage&) const = default;
};

} // namespace cvn
