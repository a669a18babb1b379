/*
 * Rebuilds the demo's game server file. It reads the secrets from the file left by an earlier
 * start, lists the games from the database, keeps each old secret that the store still accepts and
 * renews the others, then writes the whole file anew.
 */
#include "service/demo/demo_game_servers.h"

#include <string>
#include <vector>

#include "core/files.h"
#include "core/json.h"
#include "service/common/key_files.h"
#include "service/play/server_secrets.h"

namespace cvn::service {

void writeDemoGameServers(const std::filesystem::path& dataDir, Database& db, const ServiceEndpoints& endpoints,
                          std::int64_t now)
{
    const auto path = dataDir / kDemoGameServersFile;
    // Stays empty when the file is missing, is not JSON or has no "secrets" object, so every game
    // then takes the renewal path below.
    Json earlier = Json::object();
    if (const auto text = readWholeFile(path))
        if (const auto json = parseJson(*text))
            if (const auto secrets = objectField(*json, "secrets"); secrets.present())
                earlier = *secrets.value;

    std::vector<std::string> games;
    {
        // The ids are collected first, so the query and its lock are finished before any secret is
        // checked or renewed.
        auto guard = db.lock();
        auto rows = db.query("SELECT id FROM games ORDER BY position");
        while (rows.step())
            games.push_back(rows.text(0));
    }
    ServerSecrets serverSecrets(db);
    Json secrets = Json::object();
    for (const std::string& game : games) {
        const auto kept = textField(earlier, game);
        if (kept.present() && serverSecrets.matches(game, kept.value))
            secrets[game] = kept.value;
        else if (auto made = serverSecrets.renew(game, now))
            secrets[game] = *made;
    }
    const Json file{{"serviceBase", endpoints.serviceBase}, {"caFile", endpoints.caFile.string()}, {"secrets", secrets}};
    writeOwnerOnlyFile(path, file.dump(2) + "\n");
}

} // namespace cvn::service
