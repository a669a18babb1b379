// The strict reader of published manifests never crashes, never accepts a path that
// could leave the build tree, and what it accepts serialises to bytes it reads back
// as the same manifest.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "service/content/build_manifest.h"
#include "service/content/build_paths.h"

using namespace cvn::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = readBuildManifest(bytes);
    const auto* manifest = std::get_if<BuildManifest>(&read);
    if (!manifest)
        return 0;
    for (const BuildFile& file : manifest->files)
        if (!isSafeRelativePath(file.path) || (file.src && !isSafeName(*file.src)))
            std::abort();
    const auto again = readBuildManifest(serialiseBuildManifest(*manifest));
    const auto* reread = std::get_if<BuildManifest>(&again);
    if (!reread || serialiseBuildManifest(*reread) != serialiseBuildManifest(*manifest))
        std::abort();
    return 0;
}
