// Removed-file paths from a manifest: any bytes are either refused or split into
// segments that each stay inside the game folder (no separator, no ".", no "..", no
// drive or stream colon, no control character, nothing empty).
#include "install/safe_segments.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const auto segments = cvn::safeSegments(path);
    if (!segments)
        return 0;
    std::size_t joinedLength = 0;
    for (const std::string& segment : *segments) {
        if (segment.empty() || segment == "." || segment == ".." || segment.find_first_of("/\\:") != std::string::npos)
            std::abort();
        for (const char c : segment)
            if (static_cast<unsigned char>(c) < 32)
                std::abort();
        joinedLength += segment.size() + 1;
    }
    // Nothing was dropped: the segments and their separators are the whole path.
    if (joinedLength != size + 1)
        std::abort();
    return 0;
}
