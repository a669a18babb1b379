#pragma once
// The demo's game servers. The demo games are all played by cvn-demo-game, which
// redeems its session with the game's server secret; with --demo the service keeps
// those secrets, with its own address and CA, in "game-servers.json" in its data
// folder (mode 0600, like its keys):
//   {"serviceBase": "https://127.0.0.1:<port>", "caFile": "<ca.pem>",
//    "secrets": {"<game id>": "<server secret>", ...}}
// Written at every start (the port changes); a secret in the old file that still
// matches the store is kept, any other game gets a new one.

#include <filesystem>

#include "service/launcher_service.h"
#include "service/storage/database.h"

namespace cvn::service {

inline constexpr const char* kDemoGameServersFile = "game-servers.json";

void writeDemoGameServers(const std::filesystem::path& dataDir, Database& db, const ServiceEndpoints& endpoints,
                          std::int64_t now);

} // namespace cvn::service
