/*
 * Goes through the given program names one after another and ends the running processes of each,
 * answering how many were ended. Searching and ending both block, so they run on a worker, while
 * the hooks are called from the coroutine between those steps.
 */
#include "install/game_closing.h"

#include "core/paths.h"
#include "core/worker_pool.h"

namespace cvn {

QCoro::Task<int> closeGameForUpdate(GameRecord game, std::string folder, std::vector<std::string> names,
                                    GameClosingHooks hooks, platform::TerminationLimits limits)
{
    int total = 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        const std::string path = joinNative(folder, toNativeSeparators(name));
        auto finding = runOnWorker([path] { return platform::findProcess(path); });
        if (!(co_await finding))
            continue;
        if (hooks.informPlayer)
            hooks.informPlayer("Closing " + game.title,
                               "The game was open. It was closed so the update can replace its files.");
        auto ending = runOnWorker([path, limits] { return platform::terminateAll(path, limits); });
        // Can be 0 if the game exited by itself after it was found; the player has been informed
        // by then.
        const int ended = co_await ending;
        total += ended;
        if (hooks.log)
            hooks.log("closed " + std::to_string(ended) + " running " + game.id + " process(es) for the update: " + path);
    }
    co_return total;
}

} // namespace cvn
