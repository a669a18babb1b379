// Strict base64 decoding never crashes, accepts exactly the texts the encoder
// produces, and every encoding decodes back to its bytes.
#include "net/base64.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto decoded = cvn::base64Decode(input)) {
        if (cvn::base64Encode(*decoded) != input)
            std::abort();
    }
    if (cvn::base64Decode(cvn::base64Encode(input)) != input)
        std::abort();
    if (cvn::base64UrlEncodeNoPad(input).size() != (size * 4 + 2) / 3)
        std::abort();
    return 0;
}
