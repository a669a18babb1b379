// "reg query" output: any bytes give a map of names to values without crashing;
// names are never empty.
#include "platform/reg_commands.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, value] : cvn::platform::parseRegQueryValues(output))
        if (name.empty())
            std::abort();
    return 0;
}
