#include "install/game_registry.h"

#include "core/debug_log.h"
#include "core/worker_pool.h"

namespace cvn {

QCoro::Task<void> writeGameRegistryEntry(std::string gameId, std::string folder, std::string version)
{
    const std::string error = co_await runOnWorker([gameId, folder, version] {
        return platform::writeGameRegistryEntry(gameId, folder, version);
    });
    if (!error.empty())
        debugOutput("game registry: write failed (" + error + ")");
}

QCoro::Task<std::optional<platform::GameRegistryEntry>> readGameRegistryEntry(std::string gameId)
{
    const platform::GameRegistryRead read =
        co_await runOnWorker([gameId] { return platform::readGameRegistryEntry(gameId); });
    for (const std::string& failure : read.failures)
        debugOutput("game registry: read failed (" + failure + ")");
    co_return read.entry;
}

QCoro::Task<void> deleteGameRegistryEntry(std::string gameId)
{
    co_await runOnWorker([gameId] { platform::deleteGameRegistryEntry(gameId); });
}

} // namespace cvn
