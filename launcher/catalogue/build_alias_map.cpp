/*
 * Keeps at most one alias per game: a differing pair overwrites the earlier one, and a match or
 * unnamed build removes it.
 */
#include "catalogue/build_alias_map.h"

namespace cvn {

void noteInstalledBuild(BuildAliasMap& aliases, const std::string& gameId,
                        const std::optional<std::string>& catalogueBuildId, const std::string& installedBuildId)
{
    if (catalogueBuildId && *catalogueBuildId != installedBuildId)
        aliases[gameId] = BuildAlias{*catalogueBuildId, installedBuildId};
    else
        aliases.erase(gameId);
}

} // namespace cvn
