// Header lines and "date" values from any server never crash their parsers; a
// header that is accepted has a non-empty name without blanks or colons.
#include "net/http_date.h"
#include "net/http_message.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto header = cvn::parseHeaderLine(text)) {
        if (header->name.empty() || header->name.find_first_of(" \t:\r\n") != std::string::npos)
            std::abort();
    }
    (void)cvn::parseHttpDate(text);
    return 0;
}
