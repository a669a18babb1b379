#pragma once
// download_errors.log in the data folder: what went wrong on the install path, one
// line per message, "[" + local time stamp + "] " + message. Lines are only ever
// appended; the file is never trimmed.

#include <filesystem>
#include <optional>
#include <string_view>

namespace cvn {

class DownloadErrorLog {
public:
    // Without a data folder nothing is ever written.
    explicit DownloadErrorLog(std::optional<std::filesystem::path> dataFolder);

    // Appends one line stamped with cvn::clock().now(); every error is swallowed.
    void append(std::string_view message) const;

    const std::optional<std::filesystem::path>& file() const { return m_file; }

private:
    std::optional<std::filesystem::path> m_file;
};

} // namespace cvn
