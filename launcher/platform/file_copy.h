#pragma once
// Copying a file from an earlier copy of a game on this machine (a moved game takes its
// files from the old folder instead of the network). The copy shares the data blocks
// with the original where the file system can (a reflink: Btrfs, XFS, ReFS and Dev
// Drives), else the system copies the bytes itself without bringing them through this
// process. Nothing here makes the copy durable or checks it: the downloader hashes the
// copy and flushes it before it renames it into place, exactly like a downloaded file.
// Blocks on the file system: callers run it on a worker.

#include <filesystem>

namespace cvn::platform {

// Makes to an exact copy of from's content, replacing whatever to held (created when
// missing; its folder must exist). Raises FileSystemError (file_ops.h) with the
// system's code: from that cannot be read, to that cannot be written, a full disk.
void copyFileContent(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace cvn::platform
