/*
 * Runs the platform's folder dialog on a worker, which owns its copy of the start path, and
 * resumes the caller with the choice; an error is only written to the debug output.
 */
#include "app/folder_chooser.h"

#include "core/debug_log.h"
#include "core/worker_pool.h"
#include "platform/folder_picker.h"

namespace cvn {

QCoro::Task<std::optional<std::string>> pickFolder(std::string initialPath)
{
    auto dialog = runOnWorker([initialPath = std::move(initialPath)] { return platform::pickFolder(initialPath); });
    platform::FolderChoice choice = co_await dialog;
    if (!choice.error.empty())
        debugOutput("folder picker failed (" + choice.error + ")");
    co_return choice.folder;
}

} // namespace cvn
