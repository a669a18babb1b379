// The account-state reader takes any answer without crashing; a rejection says why,
// and what it accepts holds only readable mission numbers.
#include "catalogue/feed_answers.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto state = cvn::parseAccountState(text, &error)) {
        for (const auto& [number, mission] : state->missionProgress)
            if (cvn::parseMissionNumber(std::to_string(number)) != number)
                std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    (void)cvn::parseMissionNumber(text);
    return 0;
}
