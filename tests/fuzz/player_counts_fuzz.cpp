// The player-count reader takes any answer without crashing (counts far out of range
// included), and a rejection says why.
#include "catalogue/feed_answers.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!cvn::parsePlayerCounts(text, &error) && error.empty())
        std::abort();
    return 0;
}
