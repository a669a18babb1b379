#pragma once
// The texts a launch shows the player, picked by rule.

#include <cstddef>
#include <optional>
#include <string>

namespace cvn {

struct ToastText {
    std::string title;
    std::string message;

    bool operator==(const ToastText&) const = default;
};

// The refusal of a play session as the player reads it: the service's error code
// (or none when there was no answer at all) and the game's title.
ToastText playErrorText(const std::optional<std::string>& errorCode, const std::string& gameTitle);

// The files on disk do not match the build and `count` of them are downloaded before
// the game starts.
ToastText repairText(const std::string& gameTitle, std::size_t count, const std::string& version);

// A newer build is out; sameVersion when it keeps the installed version number.
ToastText updateText(const std::string& gameTitle, bool sameVersion, const std::string& version);

} // namespace cvn
