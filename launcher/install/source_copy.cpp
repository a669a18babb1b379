#include "install/source_copy.h"

#include "core/paths.h"
#include "net/sha256_stream.h"
#include "platform/file_copy.h"
#include "platform/file_ops.h"

#include <exception>

namespace cvn {

SourceCopy copyAndHash(const std::filesystem::path& source, const std::filesystem::path& partial,
                       const std::function<bool()>& stopped)
{
    try {
        platform::createFolders(partial.parent_path());
        if (!platform::copyFileContent(source, partial, stopped))
            return SourceCopy{true, std::nullopt};
    } catch (const std::exception&) {
        return SourceCopy{};
    }
    std::optional<std::string> digest = sha256HexOfFile(pathToUtf8(partial), stopped);
    // A hash cut short answers none, as an unreadable file does: the stop tells them apart.
    if (!digest && stopped())
        return SourceCopy{true, std::nullopt};
    return SourceCopy{false, std::move(digest)};
}

} // namespace cvn
