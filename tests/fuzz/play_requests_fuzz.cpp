// The service's readers of play-session and game-server request bodies never crash and
// accept only what their contract allows.
#include <cstdint>
#include <string_view>

#include "service/play/play_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace cvn::service;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto session = readSessionRequest(body); session && session->buildId.size() > 128)
        __builtin_trap();
    if (const auto redeem = readRedeemRequest(body);
        redeem && (redeem->game.empty() || redeem->token.empty() || redeem->token.size() > 256))
        __builtin_trap();
    if (const auto end = readEndRequest(body); end && (end->game.empty() || end->session <= 0))
        __builtin_trap();
    // Every accepted request body is an object, and so passes as an empty one.
    if ((readSessionRequest(body) || readRedeemRequest(body)) && !isEmptyRequestBody(body))
        __builtin_trap();
    return 0;
}
