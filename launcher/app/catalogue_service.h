#pragma once
// Obtains the game list from the launcher service and installs it as the
// controller's current list. The catalogue is public: its request carries no token,
// device identifier or signature. What the fetch and the application went through
// goes to the catalogue log.

#include "app/launcher_controller.h"
#include "catalogue/catalogue_log.h"
#include "install/install_status.h"

#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace cvn {

class ApiClient;

class CatalogueService {
public:
    // The inputs of a game's install status as they stand at the moment of the call.
    using StatusInputs = std::function<InstallStatusInputs()>;

    // All references live as long as the service (the whole run).
    CatalogueService(ApiClient& api, LauncherController& controller, const CatalogueLog& log,
                     StatusInputs statusInputs);

    // GET "/v1/catalogue" (8 s to connect, to send, for the head and for the body).
    // Never fails: the games, or an empty list with the reason in error when nothing
    // readable was received. Logs "200, <bytes> bytes, <games> games (<ms> ms)" or
    // "FAILED after <ms> ms: <sanitised error>".
    QCoro::Task<CatalogueFetch> fetchCatalogue();

    // Installs a fetched list, in this order: an empty list never replaces games;
    // install statuses; `installing` for the running download's game; the list
    // replaced and catalogueUnavailable cleared when it is not empty; bans laid over;
    // the remembered download restored (forgotten when unusable); the registry
    // adoption started while signed in; notify. Failing steps are logged and skipped.
    void applyCatalogue(std::vector<GameRecord> games);

    // Deletes "catalogue_cache.json" and "catalogue_cache.etag", which earlier
    // launchers left in the data folder; every error is ignored.
    static void deleteLegacyCache(const std::optional<std::filesystem::path>& dataFolder);

    // error with the service address hidden (see sanitiseError).
    std::string sanitise(const std::string& error) const;

private:
    ApiClient& m_api;
    LauncherController& m_controller;
    const CatalogueLog& m_log;
    StatusInputs m_statusInputs;
};

} // namespace cvn
