/*
 * Prints the launcher's games as JSON or as a table. The arguments are checked before the core is
 * opened, so a usage error starts no session and no fetch. Both printers read the controller's
 * games, which loadGames has filled, and not the fetched answer, so the statuses are the
 * launcher's own.
 */
#include "cli/commands.h"

#include "app/launcher_core.h"
#include "catalogue/game_status.h"
#include "cli/command_line_options.h"
#include "cli/load_games.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace cvn::cli {
namespace {

// A missing value becomes null, so the key is still there for a script to read.
Json optionalJson(const std::optional<std::string>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

void printJson(const std::vector<GameRecord>& games)
{
    Json list = Json::array();
    for (const GameRecord& game : games) {
        Json entry = Json::object();
        entry["id"] = game.id;
        entry["title"] = game.title;
        entry["genre"] = game.genre;
        entry["availability"] = game.availability;
        entry["access"] = game.access;
        entry["version"] = game.version;
        entry["sizeGb"] = game.sizeGb;
        entry["buildId"] = optionalJson(game.buildId);
        entry["status"] = std::string(gameStatusName(game.status));
        entry["lastPlayed"] = optionalJson(game.lastPlayed);
        list.push_back(std::move(entry));
    }
    std::printf("%s\n", list.dump(2).c_str());
}

void printTable(const std::vector<GameRecord>& games)
{
    // The widths start at the lengths of the headings, so a column is never narrower than its
    // heading: ids of 4 and 11 bytes give 11, and an empty list leaves 2. Sizes are in bytes, as
    // printf counts its field widths.
    int idWidth = 2, statusWidth = 6, versionWidth = 7;
    for (const GameRecord& game : games) {
        idWidth = std::max(idWidth, static_cast<int>(game.id.size()));
        statusWidth = std::max(statusWidth, static_cast<int>(gameStatusName(game.status).size()));
        versionWidth = std::max(versionWidth, static_cast<int>(game.version.size()));
    }
    std::printf("%-*s  %-*s  %-*s  %s\n", idWidth, "ID", statusWidth, "STATUS", versionWidth, "VERSION", "TITLE");
    for (const GameRecord& game : games)
        std::printf("%-*s  %-*s  %-*s  %s\n", idWidth, game.id.c_str(), statusWidth,
                    std::string(gameStatusName(game.status)).c_str(), versionWidth, game.version.c_str(),
                    game.title.c_str());
}

} // namespace

int gamesCommand(const std::vector<std::string>& args)
{
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json) {
        std::fprintf(stderr, "usage: cvn games [--json]\n");
        return kUsageError;
    }
    LauncherCore core(commandLineOptions());
    const CatalogueFetch fetched = QCoro::waitFor(loadGames(core));
    // Nothing has gone to standard output yet, so a script that reads the JSON gets no partial
    // array from a failed fetch.
    if (!fetched.error.empty()) {
        std::fprintf(stderr, "cvn: the catalogue could not be fetched (%s)\n", fetched.error.c_str());
        return kFailed;
    }
    if (json)
        printJson(core.controller().games);
    else
        printTable(core.controller().games);
    return 0;
}

} // namespace cvn::cli
