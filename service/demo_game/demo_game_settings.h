#pragma once
// What cvn-demo-game needs before it can redeem its session, and where it finds it.
//
//   token       "--session TOKEN" (the launcher's default hand-over), else the
//               environment variable named by "--session-env NAME" (default
//               "SESSION_TOKEN", the launcher's default variable)
//   profile     the "rprof" environment variable, when not empty
//   game        "--game ID", else the "slug" of the signed manifest the launcher keeps
//               in the game folder (the working directory): ".corvane/manifest.json"
//   service     "--config FILE", else the file named by CVN_DEMO_GAME_CONFIG: the
//               game-servers file "cvn-service --demo" writes in its data folder,
//               {"serviceBase", "caFile", "secrets": {"<game id>": "<server secret>"}}
//   "--exit-after-redeem": end the session and quit once the answer is shown (tests)
// Other arguments are ignored, as a game ignores what it does not know.
//
// Qt-free: the program passes its arguments, an environment lookup and file reading in.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cvn::demo_game {

struct GameServers {
    std::string serviceBase;
    std::string caFile;
    std::string secret; // the server secret of the game being played
};

struct DemoGameSettings {
    std::string token;
    std::optional<std::string> profile;
    std::string gameId;
    GameServers servers;
    bool exitAfterRedeem = false;
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The settings, or a message for the player naming what is missing. The message never
// holds the token or the secret.
std::variant<DemoGameSettings, std::string> readDemoGameSettings(const std::vector<std::string>& arguments,
                                                                 const EnvironmentLookup& environment,
                                                                 const FileReader& readFile);

// Pure readers of the two files, exposed for the fuzz harness: the manifest's "slug",
// and the game's entry of a game-servers file. None for anything malformed.
std::optional<std::string> manifestSlug(std::string_view manifestText);
std::optional<GameServers> gameServersFor(std::string_view fileText, const std::string& gameId);

} // namespace cvn::demo_game
