#pragma once
// The disk-heavy install steps as awaitable tasks: each runs on the worker pool with
// copies of its inputs and hands back a copy of its result, so the interface thread
// never reads file content. An exception of the work is raised at the co_await.

#include "install/block_reuse.h"
#include "install/file_checks.h"

#include <qcoro/qcorotask.h>

namespace cvn {

// checkRecord on a worker.
QCoro::Task<PlanResult> recordCheck(Manifest manifest, std::optional<ClientRecord> record, std::string folder,
                                    RecordCheckOptions options = {});

// scanChangesNow on a worker.
QCoro::Task<ChangeScan> scanChanges(ClientRecord record, std::string folder, StampReader readStamp = {});

// The SHA-256 of a file on a worker; "" when the file no longer exists. Raises
// FileHashError when it exists but cannot be read.
QCoro::Task<std::string> hashFileInBackground(std::string fullPath);

// reuseBlocks on a worker.
QCoro::Task<std::vector<std::int64_t>> reuseBlocksInBackground(std::filesystem::path oldFile,
                                                                std::filesystem::path partialFile,
                                                                std::int64_t newSize, ManifestBlocks blocks);

} // namespace cvn
