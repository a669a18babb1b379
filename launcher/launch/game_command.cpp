#include "launch/game_command.h"

#include "core/paths.h"
#include "install/file_checks.h"
#include "install/manifest_parser.h"

namespace cvn {
namespace {

// A variable name the catalogue gives must name one variable: with "=" or a NUL in it
// (or empty) it would set another one, so the usual name is used instead.
std::string variableNameFor(const GameRecord& game)
{
    const std::string& name = game.sessionEnvName;
    if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos)
        return GameRecord{}.sessionEnvName;
    return name;
}

} // namespace

std::optional<platform::GameLaunch> gameLaunchFor(const GameRecord& game, const std::string& folder,
                                                  const std::string& executable, const LaunchPair& session)
{
    if (!isContainedRelativePath(executable))
        return std::nullopt;
    platform::GameLaunch launch;
    launch.program = pathFromUtf8(fullPathOf(folder, executable));
    launch.workingFolder = pathFromUtf8(folder);
    if (game.sessionDelivery == "env")
        launch.extraEnvironment.emplace_back(variableNameFor(game), session.token);
    else
        launch.arguments = {"--session", session.token};
    if (session.profile && !session.profile->empty())
        launch.extraEnvironment.emplace_back("rprof", *session.profile);
    return launch;
}

} // namespace cvn
