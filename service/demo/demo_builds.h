#pragma once
// Real, signed, downloadable builds of the demo's installable games, made from content
// generated here: a large pack file (with a block list), many small asset files, a
// settings file that is a state file, a readme, and the demo game's executable
// (cvn-demo-game from the service's own bin/ folder; a small placeholder file when it
// was not built). The content is the same on every machine (a fixed pseudo-random
// stream per game), so builds and their ids repeat.
//
// The next build of a game (admin demo-update) starts from the files of its current
// build and changes what an update usually changes: a few MiB inserted inside the pack
// (so the blocks after it shift and a launcher finds them by sliding), one file added,
// one file removed. It is published with the current build as the previous one, so
// unchanged files stay where they are and the removed one is listed.
//
// Sizes: "small" (a few MiB, for tests) or "large" (hundreds of MB, for the demo).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/common/clock.h"
#include "service/common/crypto.h"
#include "service/storage/database.h"

namespace cvn::service {

struct DemoBuildSettings {
    std::filesystem::path dataDir;
    std::filesystem::path contentRoot;
    std::string size = "small";
    EVP_PKEY* signingKey = nullptr; // the demo publisher's key
    std::filesystem::path executable; // cvn-demo-game; empty or missing: the placeholder
};

bool isDemoSize(const std::string& size);

// The games that get demo builds.
const std::vector<std::string>& demoBuildGames();

// cvn-demo-game next to the running program, none when it is not there.
std::optional<std::filesystem::path> demoGameExecutable();

// Publishes a first build of every demo game that has none yet; answers how many.
// Instances that start together on one database take turns at it.
int publishFirstDemoBuilds(Database& db, const DemoBuildSettings& settings, std::int64_t now);

// Publishes the next build of a demo game; answers its version. Throws
// std::runtime_error when the game has no current build in the content root.
std::string publishNextDemoBuild(Database& db, const DemoBuildSettings& settings, const std::string& gameId,
                                 std::int64_t now);

// The settings a demo service remembers for admin demo-update: content root and size.
void rememberDemoSettings(Database& db, const DemoBuildSettings& settings);
DemoBuildSettings rememberedDemoSettings(Database& db, const std::filesystem::path& dataDir);

// "2.3.1" -> "2.3.2"; a version without a number at its end gets ".1".
std::string nextVersion(const std::string& version);

} // namespace cvn::service
