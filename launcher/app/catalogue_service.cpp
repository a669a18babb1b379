/*
 * Fetches the public game list and makes it the controller's current one. Fetching touches no
 * controller state: failures come back as text in the result. Applying prepares statuses on the
 * new list, swaps it in, and then runs the steps that need the games in place, with one notify at
 * the end.
 */
#include "app/catalogue_service.h"

#include "catalogue/catalogue_parser.h"
#include "catalogue/sanitise_error.h"
#include "net/api_client.h"
#include "net/api_errors.h"

#include <exception>
#include <set>

namespace cvn {
namespace {

std::string errorText(const std::exception& error)
{
    // A status error's own text lacks the address, so it is added here; callers pass the result
    // through sanitise before it is logged or returned.
    if (const auto* status = dynamic_cast<const HttpStatusError*>(&error))
        return std::string(status->what()) + " (" + status->address() + ")";
    return error.what();
}

std::set<std::string> bannedIds(const std::map<std::string, BanState>& bans)
{
    std::set<std::string> ids;
    for (const auto& [gameId, ban] : bans)
        ids.insert(gameId);
    return ids;
}

} // namespace

CatalogueService::CatalogueService(ApiClient& api, LauncherController& controller, const CatalogueLog& log,
                                   StatusInputs statusInputs)
    : m_api(api), m_controller(controller), m_log(log), m_statusInputs(std::move(statusInputs))
{
}

std::string CatalogueService::sanitise(const std::string& error) const
{
    return sanitiseError(error, m_api.serviceBase());
}

QCoro::Task<CatalogueFetch> CatalogueService::fetchCatalogue()
{
    // The monotonic clock keeps the logged duration right when the system time is changed during
    // the request.
    const MonoTime started = clock().monotonicNow();
    const auto elapsedMs = [started] {
        return std::to_string(std::chrono::duration_cast<Millis>(clock().monotonicNow() - started).count());
    };
    // Unreadable bodies and raised errors both end up here and share the exit below, where the
    // text is sanitised once for the log and the caller.
    std::string failure;
    try {
        auto reading = m_api.publicGet("/v1/catalogue");
        const std::string body = co_await reading;
        std::string parseError;
        if (auto games = parseCatalogue(body, &parseError)) {
            m_log.write("200, " + std::to_string(body.size()) + " bytes, " + std::to_string(games->size()) +
                        " games (" + elapsedMs() + " ms)");
            co_return CatalogueFetch{std::move(*games), {}};
        }
        failure = "unreadable catalogue: " + parseError;
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    failure = sanitise(failure);
    m_log.write("FAILED after " + elapsedMs() + " ms: " + failure);
    co_return CatalogueFetch{std::vector<GameRecord>{}, failure};
}

void CatalogueService::applyCatalogue(std::vector<GameRecord> games)
{
    LauncherController& c = m_controller;
    // Returns before any later step, so a failed fetch starts no new update round and sends no
    // notify. With no games on either side it goes on, and catalogueUnavailable stays as it was.
    if (games.empty() && !c.games.empty())
        return;
    // Works on the new list before it is shown. A failure costs the statuses, not the list.
    try {
        deriveInstallStatus(games, m_statusInputs());
    } catch (const std::exception& error) {
        m_log.write("install state skipped (list shown anyway): " + sanitise(error.what()));
    }
    // Follows the derivation, which would otherwise overwrite the installing status of the running
    // download.
    if (c.services.activeDownloadGameId) {
        if (const auto downloading = c.services.activeDownloadGameId())
            for (GameRecord& game : games)
                if (game.id == *downloading)
                    game.status = GameStatus::installing;
    }
    c.games = std::move(games);
    if (!c.games.empty())
        c.catalogueUnavailable = false;
    // Comes after the installing mark, so bans are laid over the statuses as they finally stand.
    try {
        applyGameBans(c.games, bannedIds(c.gameBans), m_statusInputs());
    } catch (const std::exception& error) {
        m_log.write("bans skipped: " + sanitise(error.what()));
    }
    if (c.services.restoreRememberedDownload) {
        try {
            c.services.restoreRememberedDownload();
        } catch (const std::exception& error) {
            // Forgotten so that the same record does not fail again at the next catalogue.
            c.rememberedDownload.forget();
            m_log.write("remembered download unusable, forgotten: " + sanitise(error.what()));
        }
    }
    if (c.services.pruneDownloadQueue)
        c.services.pruneDownloadQueue();
    // AutoUpdates starts its new round from here. Its check sits on a zero-delay timer, so it runs
    // after the steps below.
    if (c.services.catalogueApplied)
        c.services.catalogueApplied();
    if (c.accessToken && c.services.adoptInstalledGames)
        c.services.adoptInstalledGames(); // runs in the background
    c.notify();
}

void CatalogueService::deleteLegacyCache(const std::optional<std::filesystem::path>& dataFolder)
{
    if (!dataFolder)
        return;
    // Uses the error-code form of remove, so failing on the first name raises nothing and the
    // second is still tried.
    for (const char* name : {"catalogue_cache.json", "catalogue_cache.etag"}) {
        std::error_code ec;
        std::filesystem::remove(*dataFolder / name, ec); // a missing file is no error either
    }
}

} // namespace cvn
