/*
 * Turns command line, environment and two JSON files into the settings for redeeming a session, or
 * into a message saying what is missing. Arguments are collected first; then token, game and
 * server entry are resolved in that order, and the first one missing ends the search. The game id
 * must be known before the server file is read, because it selects the secret. Environment and
 * files are reached through the functions passed in, and empty texts count as absent.
 */
#include "demo_game/demo_game_settings.h"

#include "core/json.h"

namespace cvn::demo_game {
namespace {

constexpr const char* kManifestPath = ".corvane/manifest.json";
constexpr const char* kConfigVariable = "CVN_DEMO_GAME_CONFIG";

// An unset option means the argument was not given, which differs from one given with an empty
// value.
struct Arguments {
    std::optional<std::string> session;
    std::optional<std::string> sessionEnv;
    std::optional<std::string> game;
    std::optional<std::string> config;
    bool exitAfterRedeem = false;
};

Arguments readArguments(const std::vector<std::string>& arguments)
{
    Arguments out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        std::optional<std::string>* target = name == "--session"   ? &out.session
            : name == "--session-env"                             ? &out.sessionEnv
            : name == "--game"                                    ? &out.game
            : name == "--config"                                  ? &out.config
                                                                  : nullptr;
        // The value is consumed whatever it looks like: "--session --game x" makes "--game" the
        // token and ignores "x". A name at the very end has no value and is ignored; when a name
        // is repeated, the last value wins.
        if (target && hasValue)
            *target = arguments[++i];
        else if (name == "--exit-after-redeem")
            out.exitAfterRedeem = true;
    }
    return out;
}

std::optional<std::string> nonEmpty(std::optional<std::string> text)
{
    return text && !text->empty() ? text : std::nullopt;
}

} // namespace

std::optional<std::string> manifestSlug(std::string_view manifestText)
{
    const auto json = parseJson(manifestText);
    if (!json)
        return std::nullopt;
    return nonEmpty(textField(*json, "slug").optional());
}

std::optional<GameServers> gameServersFor(std::string_view fileText, const std::string& gameId)
{
    const auto json = parseJson(fileText);
    if (!json)
        return std::nullopt;
    const auto base = nonEmpty(textField(*json, "serviceBase").optional());
    const auto ca = nonEmpty(textField(*json, "caFile").optional());
    const auto secrets = objectField(*json, "secrets");
    // All or nothing: a missing address, CA file or secrets object gives no result, so callers
    // never see a half-filled GameServers.
    if (!base || !ca || !secrets.present())
        return std::nullopt;
    const auto secret = nonEmpty(textField(*secrets.value, gameId).optional());
    if (!secret)
        return std::nullopt;
    return GameServers{*base, *ca, *secret};
}

std::variant<DemoGameSettings, std::string> readDemoGameSettings(const std::vector<std::string>& arguments,
                                                                 const EnvironmentLookup& environment,
                                                                 const FileReader& readFile)
{
    const Arguments given = readArguments(arguments);
    DemoGameSettings settings;
    settings.exitAfterRedeem = given.exitAfterRedeem;

    auto token = nonEmpty(given.session);
    const std::string variable = given.sessionEnv.value_or("SESSION_TOKEN");
    // A token on the command line wins; an empty "--session" still falls back to the variable.
    if (!token)
        token = nonEmpty(environment(variable));
    // The message names the variable, not its content, since it is shown and printed.
    if (!token)
        return std::string("No session: start the game from the launcher (no --session argument, no ") + variable
            + " variable).";
    settings.token = *token;
    settings.profile = nonEmpty(environment("rprof"));

    auto game = nonEmpty(given.game);
    // The manifest is read only without a usable "--game", so a game named there needs no
    // manifest. The path is relative, so it depends on the working directory.
    if (!game)
        if (const auto manifest = readFile(kManifestPath))
            game = manifestSlug(*manifest);
    if (!game)
        return std::string("Unknown game: no --game argument and no readable ") + kManifestPath
            + " in the game folder.";
    settings.gameId = *game;

    // An empty "--config" does not fall back to the variable, unlike an empty "--session": the
    // environment is asked only when the argument was not given.
    const auto config = nonEmpty(given.config ? given.config : environment(kConfigVariable));
    if (!config)
        return std::string("No game server settings: set ") + kConfigVariable
            + " to the game-servers.json of cvn-service --demo.";
    const auto text = readFile(*config);
    // An unreadable file, malformed JSON and a game without a secret all end in the same message
    // below.
    const auto servers = text ? gameServersFor(*text, settings.gameId) : std::nullopt;
    if (!servers)
        return "No server secret for " + settings.gameId + " in " + *config + ".";
    settings.servers = *servers;
    return settings;
}

} // namespace cvn::demo_game
