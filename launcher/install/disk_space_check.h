#pragma once
// Whether a game folder's disk has room for a download run: the bytes still to
// download plus a margin (the game and the system need room too).

#include <cstdint>
#include <optional>
#include <string>

namespace cvn {

struct DiskSpaceNeed {
    std::int64_t toDownload = 0;     // sizes of the files the run may still write
    std::int64_t alreadyPresent = 0; // bytes of them already in partial files
    std::int64_t margin = 0;
};

// max(toDownload - alreadyPresent, 0) + margin.
std::int64_t bytesNeeded(const DiskSpaceNeed& need);

// The problem text when freeBytes is known and smaller than what is needed; none
// when there is room or the free space is unknown. drive names the disk in the text.
std::optional<std::string> diskSpaceShortfall(std::optional<std::int64_t> freeBytes, const DiskSpaceNeed& need,
                                              const std::string& drive);

} // namespace cvn
