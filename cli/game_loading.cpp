/*
 * Restores the remembered session and fetches the catalogue side by side, then fills the core's
 * list of games and, for a signed-in player, refreshes the account state.
 */
#include "cli/game_loading.h"

#include "app/session_manager.h"

namespace cvn::cli {

QCoro::Task<CatalogueFetch> loadGames(LauncherCore& core)
{
    core.session().startStoredTokenRead();
    auto restoring = core.session().restoreSession();
    auto fetching = core.catalogue().catalogue().fetchCatalogue();
    CatalogueFetch fetched = co_await fetching;
    // The token test below needs the restore finished.
    co_await restoring;
    if (fetched.games && !fetched.games->empty()) {
        core.catalogue().catalogue().applyCatalogue(*fetched.games);
        if (core.controller().accessToken) {
            auto refreshing = core.catalogue().feeds().refreshAccountState();
            co_await refreshing;
        }
    }
    co_return fetched;
}

} // namespace cvn::cli
