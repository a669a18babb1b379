#pragma once
// The admin verbs about builds (see admin.h):
//   publish --game ID --build ROOT/ID/V   checks the build against the service's
//                                         publisher key and every file, then makes it
//                                         the game's current build
//   demo-update GAME                      publishes the next demo build of GAME

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "service/command_line.h"
#include "service/storage/database.h"

namespace cvn::service {

// Answers false when verb is not one of these verbs; throws std::runtime_error for a
// refusal (exit code 1) and UsageError for wrong usage.
bool runBuildAdminVerb(const std::string& verb, CommandLine& args, Database& db, const std::filesystem::path& dataDir,
                       std::ostream& out, std::int64_t now);

} // namespace cvn::service
