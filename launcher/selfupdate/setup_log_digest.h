#pragma once
// A short, private summary of the installer's log for the report of a failed update:
// its last lines without their time stamps, the user's home folder hidden.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvn {

// The digest of a log's text: each line loses a leading time stamp
// ("2024-05-01 13:45:10.123 " and the blanks after it) and its surrounding blanks;
// empty lines are dropped; the last 6 lines are joined with " | "; every occurrence
// of a home folder is replaced by "<home>"; more than 280 characters keep the last
// 280. "empty setup log" when no line is left. A log that is not UTF-8 is read as
// Latin-1 (the installer writes the system's code page), so the digest always is.
std::string digestSetupLog(std::string_view text, const std::vector<std::string>& homeFolders);

// The digest of the log file at path: "no setup log" without a path or file,
// "setup log unreadable" when it cannot be read. The home folder is USERPROFILE
// (on Linux also HOME) when set and not empty.
std::string setupLogDigest(const std::optional<std::string>& path);

} // namespace cvn
