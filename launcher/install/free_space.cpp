/*
 * Moves the blocking disk query to a worker, with the folder owned by the task, and passes its
 * answer on.
 */
#include "install/free_space.h"

#include "core/worker_pool.h"
#include "platform/disk_space.h"

namespace cvn {

QCoro::Task<std::optional<std::uint64_t>> freeSpaceFor(std::string folder)
{
    auto asking = runOnWorker([folder = std::move(folder)] { return platform::freeBytes(folder); });
    co_return co_await asking;
}

} // namespace cvn
