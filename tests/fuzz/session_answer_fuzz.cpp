// The session and queue-poll readers take any unsealed answer without crashing: a
// session answer is a grant (with a token) or a queue place, a poll has a state.
#include "launch/session_answer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto answer = cvn::parseSessionAnswer(text)) {
        if (!answer->token && !answer->queue)
            std::abort();
        if (answer->errorCode || answer->serverBuildId)
            std::abort();
    }
    (void)cvn::parseQueuePoll(text);
    return 0;
}
