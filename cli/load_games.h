#pragma once
// The start of every `cvn` command that works on games: the catalogue fetched and
// applied as the launcher does at start-up, with the remembered session restored
// beside it, and a signed-in player's bans, invites and last plays applied on top.

#include "app/launcher_core.h"

#include <qcoro/qcorotask.h>

namespace cvn::cli {

// Answers the fetch (its error when it failed).
QCoro::Task<CatalogueFetch> loadGames(LauncherCore& core);

} // namespace cvn::cli
