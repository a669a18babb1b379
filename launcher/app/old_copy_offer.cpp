#include "app/old_copy_offer.h"

#include "core/worker_pool.h"
#include "install/game_folder.h"
#include "install/game_folder_removal.h"
#include "install/job_rules.h"

#include <optional>

namespace cvn {
namespace {

// The game may have been moved back, uninstalled or put in a job since the offer, and
// the old folder must hold no game that is installed now (this one's new folder, or
// another game's, inside it or around it).
bool stillOld(const LauncherController& controller, const OldCopy& copy)
{
    const GameRecord* game = controller.findGame(copy.gameId);
    if (!game || (controller.currentJob && controller.currentJob->gameId == copy.gameId))
        return false;
    const std::optional<std::string> version = controller.installStore.installedVersion(copy.gameId);
    const std::string current = gameFolder(*game, controller.installStore, controller.settings.installDir);
    if (!version || !copySourceFolder(version, copy.folder, current))
        return false;
    for (const GameRecord& other : controller.games) {
        if (other.id == copy.gameId || !controller.installStore.installedVersion(other.id))
            continue;
        if (foldersOverlap(copy.folder, gameFolder(other, controller.installStore, controller.settings.installDir)))
            return false;
    }
    return true;
}

QCoro::Task<void> removeOldCopy(LauncherController& controller, OldCopy copy)
{
    if (!stillOld(controller, copy)) {
        controller.toastError("Old copy kept", copy.title + " uses " + copy.folder + " again, so it was not removed.");
        co_return;
    }
    auto removal = runOnWorker([folder = copy.folder, executable = copy.executable] {
        return removeGameFolder(folder, executable);
    });
    const std::optional<std::string> failure = co_await removal;
    if (failure)
        controller.toastError("Old copy not removed", copy.folder + ": " + *failure);
    else
        controller.toastSuccess("Old copy removed", copy.folder + " was deleted.");
}

} // namespace

void offerOldCopyRemoval(LauncherController& controller, OldCopy copy)
{
    Toast toast;
    toast.kind = "info";
    toast.title = copy.title + " moved";
    toast.message = "The old copy in " + copy.folder + " is no longer used.";
    toast.sticky = true;
    toast.key = "old-copy:" + copy.gameId;
    toast.actionLabel = "REMOVE OLD COPY";
    toast.actionIcon = "trash";
    toast.action = [&controller, copy = std::move(copy)] {
        // The controller lives for the whole process; nobody waits for the removal,
        // which reports through its own toast.
        (void)removeOldCopy(controller, copy);
    };
    if (controller.hooks.showToast)
        controller.hooks.showToast(toast);
}

} // namespace cvn
