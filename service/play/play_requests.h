#pragma once
// Readers of the request bodies of play sessions, the queue and game servers. Each
// answers none for anything it does not accept: a body that is not one strict JSON
// object, a member of the wrong type, a text outside its bounds.
//
//   session request   {"buildId": text, "queue": number}; "queue" may be left out, and
//                     any number other than 0 asks to wait in the queue when the game
//                     is full
//   queue poll, leave and played carry no body: empty, or a JSON object whose members
//                     are not read
//   redeem            {"game": text, "token": text}
//   end               {"game": text, "session": whole number}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::service {

struct SessionRequest {
    std::string buildId; // "" when the launcher has no build of the game
    bool queue = false;
};

struct RedeemRequest {
    std::string game;
    std::string token;
};

struct EndRequest {
    std::string game;
    std::int64_t session = 0;
};

std::optional<SessionRequest> readSessionRequest(std::string_view body);
bool isEmptyRequestBody(std::string_view body);
std::optional<RedeemRequest> readRedeemRequest(std::string_view body);
std::optional<EndRequest> readEndRequest(std::string_view body);

} // namespace cvn::service
