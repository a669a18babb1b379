#include "install/game_registry.h"

#include "core/debug_log.h"
#include "core/worker_pool.h"

namespace cvn {

// The awaiters are named locals: GCC 12 destroys a temporary awaiter that holds
// captures twice when the co_await initialises a variable.

QCoro::Task<void> writeGameRegistryEntry(std::string gameId, std::string folder, std::string version)
{
    auto writing = runOnWorker([gameId, folder, version] {
        return platform::writeGameRegistryEntry(gameId, folder, version);
    });
    const std::string error = co_await writing;
    if (!error.empty())
        debugOutput("game registry: write failed (" + error + ")");
}

QCoro::Task<std::optional<platform::GameRegistryEntry>> readGameRegistryEntry(std::string gameId)
{
    auto reading = runOnWorker([gameId] { return platform::readGameRegistryEntry(gameId); });
    const platform::GameRegistryRead read = co_await reading;
    for (const std::string& failure : read.failures)
        debugOutput("game registry: read failed (" + failure + ")");
    co_return read.entry;
}

QCoro::Task<void> deleteGameRegistryEntry(std::string gameId)
{
    auto deleting = runOnWorker([gameId] { platform::deleteGameRegistryEntry(gameId); });
    co_await deleting;
}

} // namespace cvn
