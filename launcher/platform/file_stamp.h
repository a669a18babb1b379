#pragma once
// The file stamp: a cheap fingerprint of a file, "size:written:created", the two times
// in whole microseconds since 1970 (UTC). While a file's stamp is unchanged the hash
// recorded for it is trusted.
//   Windows: GetFileAttributesExW; a file reached through a reparse point gives the
//            size and modification time of its target and ":0".
//   Linux:   statx; the creation time is the birth time, "0" on file systems without
//            one, and a symbolic link gives its target's size and times with ":0".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::platform {

// The stamp of a regular file; none for a folder, a missing file or any error.
std::optional<std::string> fileStamp(const std::string& fullPath);

// size ":" written ":" created
std::string formatFileStamp(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros);

// A Windows file time (100-ns units since 1601) as microseconds since 1970, rounded
// toward zero.
std::int64_t microsFromFileTime(std::uint64_t fileTime);

// The path to query on Windows: a drive path of 260 characters or more gets the
// extended-length prefix "\\?\" and backslashes only; any other path is kept as it is.
std::string stampQueryPath(std::string_view fullPath);

} // namespace cvn::platform
