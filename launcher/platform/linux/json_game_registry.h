#pragma once
// The Linux game registry: JSON files of id -> {"InstallPath": …, "Version": …}.
// Entries are written to one per-user file; reading looks there first and then in
// the read-only system-wide files, in order.

#include "platform/game_registry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cvn::platform {

class JsonGameRegistry {
public:
    JsonGameRegistry(std::optional<std::filesystem::path> userStore, std::vector<std::filesystem::path> systemStores)
        : m_userStore(std::move(userStore)), m_systemStores(std::move(systemStores))
    {
    }

    // Replaces the game's entry in the user store, written to a ".tmp" file and
    // renamed into place. A user store that is not a JSON object is started afresh.
    std::string write(const std::string& gameId, const std::string& folder, const std::string& version) const;
    GameRegistryRead read(const std::string& gameId) const;
    void remove(const std::string& gameId) const;

private:
    std::optional<std::filesystem::path> m_userStore;
    std::vector<std::filesystem::path> m_systemStores;
};

} // namespace cvn::platform
