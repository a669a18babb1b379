/*
 * Walks the catalogue for one game that can be adopted from its registry entry and hands it to the
 * controller's hooks as an install job. One run starts at most one job; the set of looked-up ids
 * carries over between runs.
 */
#include "install/registry_adoption.h"

#include "install/client_record_file.h"
#include "core/paths.h"
#include "install/game_registry.h"

#include <filesystem>

namespace cvn {
namespace {

bool mayAdopt(const GameRecord& game, const std::optional<std::set<std::string>>& invites,
              const InstallStore& installs)
{
    if (installs.installedVersion(game.id) || game.availability != kAvailabilityLive)
        return false;
    return game.access != kAccessInvite || !invites || invites->contains(game.id);
}

bool isDirectory(const std::string& folder)
{
    std::error_code ec;
    return std::filesystem::is_directory(pathFromUtf8(folder), ec);
}

} // namespace

RegistryAdopter::RegistryAdopter(RegistryAdoptionHooks hooks) : m_hooks(std::move(hooks))
{
    // Only this hook has a default; the others are called without a test and must be set.
    if (!m_hooks.readEntry)
        m_hooks.readEntry = readGameRegistryEntry;
}

QCoro::Task<void> RegistryAdopter::run(std::vector<GameRecord> games, std::optional<std::set<std::string>> invites,
                                       const InstallStore& installs)
{
    if (!m_hooks.sessionExists() || m_hooks.downloadRunning())
        co_return;
    for (const GameRecord& game : games) {
        // The order matters: a game that may not be adopted yet is not marked and can be tried in
        // a later run. Marking before the co_await keeps an overlapping run from reading the same
        // entry.
        if (!mayAdopt(game, invites, installs) || !m_lookedUp.insert(game.id).second)
            continue;
        auto reading = m_hooks.readEntry(game.id); // named: see install/game_registry.cpp
        const auto entry = co_await reading;
        if (!entry || !isDirectory(entry->installPath))
            continue;
        // Both answers may have changed during the suspension, so they are asked again.
        if (m_hooks.downloadRunning() || installs.installedVersion(game.id))
            co_return;
        // Must come before startJob, since it applies to the next job.
        if (entry->version == game.version && !readClientRecord(entry->installPath))
            m_hooks.trustSizes(game.id);
        m_hooks.toastInfo(game.title + " found", "Checking the game files in " + entry->installPath + "\u2026");
        m_hooks.startJob(game.id, entry->installPath);
        co_return;
    }
}

} // namespace cvn
