// The manifest parser: bad input raises ManifestFormatError and nothing else; an
// accepted manifest names only paths inside the game folder and only usable block lists.
#include "install/manifest_parser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const cvn::Manifest manifest = cvn::parseManifest(text);
        for (const cvn::ManifestFile& file : manifest.files) {
            if (!cvn::isContainedRelativePath(file.path) || file.size < 0)
                std::abort();
            if (file.blocks && (file.blocks->size <= 0 || file.blocks->hashes.size() % 24 != 0))
                std::abort();
        }
        for (const std::string& path : manifest.removed)
            if (!cvn::isContainedRelativePath(path))
                std::abort();
    } catch (const cvn::ManifestFormatError&) {
    }
    return 0;
}
