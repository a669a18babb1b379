#pragma once
// The file stamp: a cheap fingerprint of a file, "size:written:created", the two times
// in whole microseconds since 1970 (UTC). While a file's stamp is unchanged the hash
// recorded for it is trusted.
//   Windows: GetFileAttributesExW; a file reached through a reparse point gives the
//            size and modification time of its target and ":0".
//   Linux:   statx; the creation time is the birth time, "0" on file systems without
//            one, and a symbolic link gives its target's size and times with ":0".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cvn::platform {

// A stamp's text held without a heap allocation, for checks that compare the stamps of
// a whole tree: the longest stamp (a 20-digit size and two 20-character times) has 62
// characters.
class StampText {
public:
    StampText(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros);

    std::string_view view() const { return {m_chars.data(), m_length}; }

private:
    std::array<char, 64> m_chars{};
    std::size_t m_length = 0;
};

// The stamp of a regular file; none for a folder, a missing file or any error.
std::optional<std::string> fileStamp(const std::string& fullPath);

// Reads the stamps of many files of one game folder, each exactly what fileStamp gives
// for its full path (the game folder, the native separator, the relative path with
// native separators). A tree's files come folder by folder, so on Linux the folder of
// the previous file stays open and the next file of that folder is found by its name
// alone, which saves most of the path walk. Not shared between threads.
class FolderStampReader {
public:
    explicit FolderStampReader(std::string gameFolder);
    ~FolderStampReader();
    FolderStampReader(const FolderStampReader&) = delete;
    FolderStampReader& operator=(const FolderStampReader&) = delete;

    // relativePath uses "/" or "\" separators.
    std::optional<StampText> read(std::string_view relativePath);

private:
    std::string m_gameFolder;
    std::string m_openFolder; // the relative folder m_folderHandle stands for
    int m_folderHandle = -1;  // Linux: a descriptor of that folder; -1 when none is open
    std::string m_scratch;    // the path being queried, reused between files
};

// size ":" written ":" created
std::string formatFileStamp(std::uint64_t size, std::int64_t writtenMicros, std::int64_t createdMicros);

// A Windows file time (100-ns units since 1601) as microseconds since 1970, rounded
// toward zero.
std::int64_t microsFromFileTime(std::uint64_t fileTime);

// The path to query on Windows: a drive path of 260 characters or more gets the
// extended-length prefix "\\?\" and backslashes only; any other path is kept as it is.
std::string stampQueryPath(std::string_view fullPath);

} // namespace cvn::platform
