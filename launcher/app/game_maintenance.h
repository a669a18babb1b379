#pragma once
// The maintenance actions a player reaches from a game's settings: repairing an
// installed game, choosing where it is installed (or moving it there), installing into
// the install dialog's folder, and uninstalling it. Repair, moving and choosing a
// location only start an install job (services.startJob); the job finds what is
// already in the folder, copies what the game's current folder holds right (a moved
// game comes from the disk, not the network), and downloads only the rest. The old
// folder is only read: it stays on disk until the player takes up the offer to remove
// it (app/old_copy_offer.h).

#include "app/launcher_controller.h"
#include "catalogue/game_record.h"

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace cvn {

// The game folder for a folder the player picked: the picked folder itself when its
// last component already is the game's default folder name (compared lower-cased),
// else the default folder name inside it. Applying it twice changes nothing.
std::string chosenGameFolder(const GameRecord& game, const std::string& picked);

// The success toast after an uninstall, shared by the window and `cvn uninstall`.
struct UninstalledNotice {
    std::string title;
    std::string message;
};
UninstalledNotice uninstalledNotice(const std::string& gameTitle);

class GameMaintenance {
public:
    // The folder chooser; pickFolder (app/folder_chooser.h) unless a caller gives
    // another one (the command line takes a folder from its arguments instead).
    using FolderChooser = std::function<QCoro::Task<std::optional<std::string>>(std::string initialPath)>;

    explicit GameMaintenance(LauncherController& controller, FolderChooser chooser = {});

    // Fills the controller's maintenance services with the actions below.
    void install();

    // Starts a job that trusts nothing recorded: every file is hashed again (or queues
    // it behind the running job).
    void repairGame(const std::string& gameId);
    // Asks for a folder. Installed (or with an update waiting): offers the move through
    // hooks.confirmMove. Otherwise records the folder (nothing installed yet) or starts
    // the job there, and says so.
    QCoro::Task<void> chooseInstallLocation(std::string gameId);
    // The confirmed move: the job installs into folder.
    void moveInstall(const std::string& gameId, const std::string& folder);
    // The install dialog: a job into the picked folder (through chosenGameFolder).
    void installInto(const std::string& gameId, const std::string& folder);
    // Cancels the game's job, deletes its folder when it holds an installed build and
    // qualifies as a game root, removes every record of it and takes it out of the
    // download queue. The caller shows uninstalledNotice.
    QCoro::Task<void> uninstallGame(std::string gameId);

private:
    std::string currentFolderOf(const GameRecord& game) const;
    bool waitsInQueue(const std::string& gameId) const;
    // Installed: a job into folder; otherwise folder becomes the recorded location.
    void relocate(const GameRecord& game, const std::string& folder);
    void startJob(const std::string& gameId, std::optional<std::string> folder, bool trustRecord);
    // The two ends of choosing a location: the move offered for an installed game, the
    // location recorded (or the job started) with its toast otherwise.
    void offerMove(const std::string& gameId, const std::string& folder);
    void setLocation(const GameRecord& game, const std::string& folder);

    LauncherController& m_controller;
    FolderChooser m_chooser;
};

} // namespace cvn
