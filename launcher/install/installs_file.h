#pragma once
// The text of installs.json: one JSON object, game id -> install record. Each record
// is an object with "version" (text, required), "executable", "dir", "bytes",
// "files" and "stamps" (each may be absent or null), or, as older launchers wrote
// it, a plain text that is the installed version.

#include "install/install_record.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

using InstallRecords = std::map<std::string, InstallRecord>;

// None, with the reason in error, when the text is not JSON, not an object, or any
// entry has a member of the wrong type.
std::optional<InstallRecords> parseInstallsFile(std::string_view text, std::string* error = nullptr);

// Every record as an object; "dir" only when set, "files"/"stamps" only when not empty.
std::string installsFileText(const InstallRecords& records);

} // namespace cvn
