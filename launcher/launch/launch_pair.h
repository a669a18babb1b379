#pragma once
// What a successful pre-launch check hands to the game process: the play session's
// one-time token and the profile the service chose. The token is a secret: it goes
// to the game and nowhere else (no log, debug line or error text).

#include <optional>
#include <string>

namespace cvn {

struct LaunchPair {
    std::optional<std::string> profile;
    std::string token;
};

} // namespace cvn
