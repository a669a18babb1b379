#pragma once
// Builds that count as current although their id differs from the catalogue's.
//
// When an install finishes (or the pre-launch check finds a folder already matching
// a new manifest), the build the catalogue named at that moment may differ from the
// build actually installed (the catalogue was refreshed in between, or the service
// serves a re-signed manifest). The pair is remembered for the run so the game is not
// shown as needing an update; it is never stored on disk.

#include <map>
#include <optional>
#include <string>

namespace cvn {

struct BuildAlias {
    std::string catalogueBuildId;
    std::string installedBuildId;
    bool operator==(const BuildAlias&) const = default;
};

using BuildAliasMap = std::map<std::string, BuildAlias>; // game id -> alias

// Records (catalogue build, installed build) for the game when the catalogue names a
// build and it differs from the installed one; otherwise drops the game's entry.
void noteInstalledBuild(BuildAliasMap& aliases, const std::string& gameId,
                        const std::optional<std::string>& catalogueBuildId, const std::string& installedBuildId);

} // namespace cvn
