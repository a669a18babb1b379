/*
 * Runs the platform's folder picker through runOnWorker, logs an error if there is one, and
 * answers the choice's folder either way.
 */
#include "core/folder_chooser.h"

#include "core/debug_log.h"
#include "core/worker_pool.h"
#include "platform/folder_picker.h"

namespace cvn {

QCoro::Task<std::optional<std::string>> pickFolder(std::string initialPath)
{
    platform::FolderChoice choice =
        co_await runOnWorker([initialPath = std::move(initialPath)] { return platform::pickFolder(initialPath); });
    if (!choice.error.empty())
        debugOutput("folder picker failed (" + choice.error + ")");
    co_return choice.folder;
}

} // namespace cvn
