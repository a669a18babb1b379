#pragma once
// The catalogue as the launcher has it after start-up, for commands that work on games.

#include "app/launcher_core.h"

#include <qcoro/qcorotask.h>

namespace cvn::cli {

// The launcher's core as every command opens it: no notices taken (a command shows
// no toasts of the service's own), and no download resumed behind the command's back.
inline CatalogueWiringOptions commandLineOptions()
{
    return CatalogueWiringOptions{.takeNotices = false, .resumeDownloads = false};
}

// The catalogue fetched and applied as the launcher does at start-up, with the
// remembered session restored beside it; a signed-in player's bans, invites and
// last plays are applied on top. Answers the fetch (its error when it failed).
QCoro::Task<CatalogueFetch> loadGames(LauncherCore& core);

} // namespace cvn::cli
