// installs.json: bad input is rejected cleanly; accepted input survives a round trip.
#include "install/installs_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto records = cvn::parseInstallsFile(text)) {
        if (cvn::parseInstallsFile(cvn::installsFileText(*records)) != records)
            std::abort();
    }
    return 0;
}
