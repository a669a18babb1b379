#include "app/old_copy_offer.h"

#include "app/install_jobs.h"
#include "core/worker_pool.h"
#include "install/game_folder.h"
#include "install/game_folder_removal.h"
#include "install/game_root.h"
#include "install/job_rules.h"

#include <optional>
#include <variant>
#include <vector>

namespace cvn {
namespace {

// A folder the old copy must neither be nor lie inside or around, and what to say if
// it does.
struct KeptFolder {
    std::string folder;
    std::string reason;
};

// What the disk is asked right before the removal: the game's folder now (which must
// still be another folder than the old one, and still hold the game) and the folders
// of every other installed game and of a running job.
struct RemovalCheck {
    std::string currentFolder;
    std::string executable;
    std::vector<KeptFolder> kept;
};

std::string keptBecause(const OldCopy& copy, const std::string& why)
{
    return "The old copy in " + copy.folder + " was kept: " + why + ".";
}

// The game may have been uninstalled, left the catalogue or be in a job since the offer;
// answers why the copy stays, or what the disk must still confirm.
std::variant<std::string, RemovalCheck> checkState(const LauncherController& controller, const OldCopy& copy)
{
    const GameRecord* game = controller.findGame(copy.gameId);
    if (!game)
        return keptBecause(copy, copy.title + " is no longer in the library");
    if (controller.currentJob && controller.currentJob->gameId == copy.gameId)
        return keptBecause(copy, "a download of " + copy.title + " is running");
    if (!controller.installStore.installedVersion(copy.gameId))
        return keptBecause(copy, copy.title + " is not installed");
    RemovalCheck check{gameFolder(*game, controller.installStore, controller.settings.installDir),
                       controller.installStore.executableOf(copy.gameId), {}};
    for (const GameRecord& other : controller.games) {
        if (other.id == copy.gameId)
            continue;
        if (controller.installStore.installedVersion(other.id))
            check.kept.push_back({gameFolder(other, controller.installStore, controller.settings.installDir),
                                  other.title + " is installed inside it or around it"});
        if (controller.currentJob && controller.currentJob->gameId == other.id)
            check.kept.push_back({jobFolderFor(controller, other), other.title + " is downloading inside it or around it"});
    }
    return check;
}

// On the worker, right before the removal: the folders as the disk has them now.
std::optional<std::string> checkDisk(const OldCopy& copy, const RemovalCheck& check)
{
    if (foldersOverlap(copy.folder, check.currentFolder))
        return keptBecause(copy, copy.title + " uses it again");
    if (!gameRoot(check.currentFolder, check.executable))
        return keptBecause(copy, copy.title + "'s folder " + check.currentFolder + " no longer holds the game");
    for (const KeptFolder& kept : check.kept)
        if (foldersOverlap(copy.folder, kept.folder))
            return keptBecause(copy, kept.reason);
    return std::nullopt;
}

struct RemovalOutcome {
    std::optional<std::string> refusal;
    std::optional<std::string> failure;
};

QCoro::Task<void> removeOldCopy(LauncherController& controller, OldCopy copy)
{
    std::variant<std::string, RemovalCheck> checked = checkState(controller, copy);
    if (const std::string* refusal = std::get_if<std::string>(&checked)) {
        controller.toastError("Old copy kept", *refusal);
        co_return;
    }
    controller.oldCopyRemovals.insert(copy.gameId);
    auto removal = runOnWorker([copy, check = std::get<RemovalCheck>(std::move(checked))] {
        if (std::optional<std::string> refusal = checkDisk(copy, check))
            return RemovalOutcome{std::move(refusal), std::nullopt};
        return RemovalOutcome{std::nullopt, removeGameFolder(copy.folder, copy.executable)};
    });
    const RemovalOutcome outcome = co_await removal;
    controller.oldCopyRemovals.erase(copy.gameId);
    if (outcome.refusal)
        controller.toastError("Old copy kept", *outcome.refusal);
    else if (outcome.failure)
        controller.toastError("Old copy not removed", copy.folder + ": " + *outcome.failure);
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
        // The toast stays up, so it can be pressed again while the removal runs: that
        // press has nothing left to do.
        if (controller.oldCopyRemovals.count(copy.gameId))
            return;
        // The controller lives for the whole process; nobody waits for the removal,
        // which reports through its own toast.
        (void)removeOldCopy(controller, copy);
    };
    if (controller.hooks.showToast)
        controller.hooks.showToast(toast);
}

} // namespace cvn
