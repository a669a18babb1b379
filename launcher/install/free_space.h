#pragma once
// The free space of a game folder's file system, asked on a worker.

#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// Bytes the player may still write where folder lies, or none when unknown (the
// download run then goes on without its disk-space check).
QCoro::Task<std::optional<std::uint64_t>> freeSpaceFor(std::string folder);

} // namespace cvn
