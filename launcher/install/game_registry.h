#pragma once
// The games' registry entries (see platform/game_registry.h) as the install path
// uses them: run on a worker, awaited, never failing the caller. Failures go to the
// debug output as "game registry: write failed (…)" / "game registry: read failed (…)".

#include "platform/game_registry.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace cvn {

// Once per completed install, with the game folder and the new version.
QCoro::Task<void> writeGameRegistryEntry(std::string gameId, std::string folder, std::string version);

// The entry of the game, or none.
QCoro::Task<std::optional<platform::GameRegistryEntry>> readGameRegistryEntry(std::string gameId);

// At uninstall.
QCoro::Task<void> deleteGameRegistryEntry(std::string gameId);

} // namespace cvn
