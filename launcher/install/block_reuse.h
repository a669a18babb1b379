#pragma once
// Block reuse: before a file with a block list is downloaded, the blocks of the new
// version that the old file on disk already holds are copied into the new partial
// file, so only the others travel over the network.
//
// Phase 1 compares each block at its own offset. Phase 2, run only when at least
// 32 MiB would still be missing, slides a window of one block over the old file to
// find missing full blocks that moved (bytes inserted or removed before them): a
// rolling hash per position, a 2^24-bit presence filter of the wanted weak hashes,
// and the SHA-256 prefix only where the weak hash matches. The old file is read
// once per phase, sequentially, in large reads (phase 2 through a buffer of 9 blocks);
// found blocks are written by a thread of the step's own while the scan goes on.

#include "install/manifest.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cvn {

struct BlockReuseTunables {
    std::int64_t shiftedSearchMinimum = 32 * 1024 * 1024; // missing bytes that make phase 2 worth it
    std::int64_t bufferBlocks = 9;
};

// Copies the blocks of the new file (newSize bytes, described by blocks) found in
// oldFile into partialFile at their offsets; partialFile exists with length newSize
// and is written without truncation. Answers the indices copied, ascending. Nothing
// is raised: an error ends the step with what was copied so far. A block list whose
// record count does not fit newSize reuses nothing. Blocking: run it on a worker.
std::vector<std::int64_t> reuseBlocks(const std::filesystem::path& oldFile, const std::filesystem::path& partialFile,
                                      std::int64_t newSize, const ManifestBlocks& blocks,
                                      const BlockReuseTunables& tunables = {});

} // namespace cvn
