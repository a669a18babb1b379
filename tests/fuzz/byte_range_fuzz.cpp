// The download server's Range parser never crashes and answers only ranges inside the
// file: a part always has 0 <= first <= last < size.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "service/content/byte_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick the file size, small and large ones alike.
    const std::int64_t fileSize = std::int64_t(data[0]) << (data[1] % 48);
    const std::string_view header(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto range = cvn::service::parseByteRange(header, fileSize);
    if (range.kind == cvn::service::ByteRange::Kind::part
        && !(range.first >= 0 && range.first <= range.last && range.last < fileSize))
        std::abort();
    return 0;
}
