// The SMBIOS walk never reads outside the firmware table, whatever the table holds.
#include "platform/smbios.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto uuid = cvn::platform::smbiosSystemUuid(std::string_view(reinterpret_cast<const char*>(data), size));
    if (uuid && uuid->size() != 36)
        std::abort();
    return 0;
}
