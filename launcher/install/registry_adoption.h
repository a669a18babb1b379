#pragma once
// Finding games that are on the disk but unknown to the launcher (installed by an
// earlier launcher, or installs.json lost) through their registry entries, and
// starting a job that checks their files in place. Runs after each sign-in and each
// account-state refresh; every game is looked up at most once per launcher run.

#include "catalogue/game_record.h"
#include "install/install_store.h"
#include "platform/game_registry.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cvn {

// The controller's side of the adoption.
struct RegistryAdoptionHooks {
    std::function<bool()> sessionExists;
    std::function<bool()> downloadRunning;
    // Reads a game's registry entry; empty: readGameRegistryEntry.
    std::function<QCoro::Task<std::optional<platform::GameRegistryEntry>>(std::string gameId)> readEntry;
    // Lets the next job accept existing files of the right size without hashing them.
    std::function<void(const std::string& gameId)> trustSizes;
    std::function<void(const std::string& title, const std::string& message)> toastInfo;
    // Starts an install job for the game with folder as the chosen folder.
    std::function<void(const std::string& gameId, const std::string& folder)> startJob;
};

class RegistryAdopter {
public:
    explicit RegistryAdopter(RegistryAdoptionHooks hooks);

    // Walks games (the catalogue, in order) while a session exists and no download
    // runs. Skips games that are installed, not live, invite-only while the account is
    // not invited (invites none: unknown, counts as invited) or already looked up.
    // Stops at the first game whose registry folder exists; when, after the look-up,
    // no download has started and the game is still not installed, trusts file sizes
    // when the registry's version is the catalogue's and the folder has no client
    // record, shows "<title> found" / "Checking the game files in <folder>…" and
    // starts the job. The adopter and installs must outlive the task (the
    // controller holds both for the whole run).
    QCoro::Task<void> run(std::vector<GameRecord> games, std::optional<std::set<std::string>> invites,
                          const InstallStore& installs);

    bool lookedUp(const std::string& gameId) const { return m_lookedUp.contains(gameId); }

private:
    RegistryAdoptionHooks m_hooks;
    std::set<std::string> m_lookedUp;
};

} // namespace cvn
