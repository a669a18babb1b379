#pragma once
// The catalogue as the launcher has it after start-up, for commands that work on games.

#include "app/launcher_core.h"

#include <qcoro/qcorotask.h>

namespace cvn::cli {

// The catalogue fetched and applied as the launcher does at start-up, with the
// remembered session restored beside it; a signed-in player's bans, invites and
// last plays are applied on top. Answers the fetch (its error when it failed).
QCoro::Task<CatalogueFetch> loadGames(LauncherCore& core);

} // namespace cvn::cli
