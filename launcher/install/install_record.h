#pragma once
// What the launcher remembers about one game's install in installs.json.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace cvn {

struct InstallRecord {
    std::string version;                       // "" : a folder was chosen, nothing installed yet
    std::string executable;                    // relative path inside the folder, "" when unknown
    std::optional<std::string> dir;            // chosen folder; none means the default folder
    std::int64_t bytes = 0;                    // install size, 0 when unknown
    std::map<std::string, std::string> files;  // legacy: relative path -> SHA-256 hex
    std::map<std::string, std::string> stamps; // legacy: relative path -> "size:mtimeMicros"

    bool operator==(const InstallRecord&) const = default;
};

} // namespace cvn
