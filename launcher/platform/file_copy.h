#pragma once
// Copying a file from an earlier copy of a game on this machine (a moved game takes its
// files from the old folder instead of the network). The copy shares the data blocks
// with the original where the file system can (a reflink: Btrfs, XFS, ReFS and Dev
// Drives), else the system copies the bytes itself without bringing them through this
// process. Nothing here makes the copy durable or checks it: the downloader hashes the
// copy and flushes it before it renames it into place, exactly like a downloaded file.
// Blocks on the file system: callers run it on a worker.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace cvn::platform {

// The most one step of a copy moves before it asks again whether to stop, so that a
// pause or cancel ends a copy of a large file within one step.
inline constexpr std::int64_t kCopyStepBytes = 8 << 20;

// Makes to an exact copy of from's content, replacing whatever to held (created when
// missing; its folder must exist). stopped is asked before each step (from the copying
// thread); once it answers true the copy ends there and answers false, leaving to with
// a part of the content (or none). Answers true when to holds all of it. Raises
// FileSystemError (file_ops.h) with the system's code: from that cannot be read, to
// that cannot be written, a full disk.
[[nodiscard]] bool copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to,
                                   const std::function<bool()>& stopped);

} // namespace cvn::platform
