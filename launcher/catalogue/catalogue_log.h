#pragma once
// catalogue.log in the data folder: what the catalogue fetch, the feed poll and the
// catalogue application went through, one line per message ("<local time stamp>
// <message>"). The file is emptied before a write once it has grown past 256 KiB;
// there is no rotation. Writing never fails its caller.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace cvn {

class CatalogueLog {
public:
    static constexpr std::uintmax_t kSizeLimit = 262144;

    // Without a data folder only the debug output gets the lines.
    explicit CatalogueLog(std::optional<std::filesystem::path> dataFolder);

    // Prints "catalogue: " + message to the debug output, then appends the stamped
    // line (without that prefix) to the file, creating the folder when missing.
    void write(std::string_view message) const;

    const std::optional<std::filesystem::path>& file() const { return m_file; }

private:
    std::optional<std::filesystem::path> m_file;
};

} // namespace cvn
