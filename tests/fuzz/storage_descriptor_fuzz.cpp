// Reading the disk serial never leaves the descriptor buffer, whatever offset it names.
#include "platform/storage_descriptor.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto serial =
        cvn::platform::storageDescriptorSerial(std::string_view(reinterpret_cast<const char*>(data), size));
    if (serial && serial->empty())
        std::abort();
    return 0;
}
