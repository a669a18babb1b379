#pragma once
// What the service answers when the player presses Play, and when a queued launcher
// asks for its place. Both answers are outside input: anything that does not have
// the expected shape reads as no answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

// A place in a full game's queue; each number whole (truncated) or absent.
struct QueueInfo {
    std::optional<std::int64_t> position;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> minutesLeft;

    bool operator==(const QueueInfo&) const = default;
};

// One session request's result. A grant has a token (and maybe a profile); a refusal
// has an error code (with "update_required", maybe the build the service wants); a
// full game has queue information only.
struct SessionAnswer {
    std::optional<std::string> errorCode;
    std::optional<std::string> serverBuildId;
    std::optional<std::string> profile;
    std::optional<std::string> token;
    std::optional<QueueInfo> queue;

    bool operator==(const SessionAnswer&) const = default;
};

// The unsealed body of a session grant: a text "token" (with "profile" when it is
// text) wins over everything; else a "queue" object gives its numbers; else none.
std::optional<SessionAnswer> parseSessionAnswer(std::string_view body);

struct QueuePoll {
    std::string state; // "waiting", "admitted", "gone", or whatever else the service says
    QueueInfo place;
};

// The unsealed body of a queue poll; none unless it is an object with a text "state".
std::optional<QueuePoll> parseQueuePoll(std::string_view body);

} // namespace cvn
