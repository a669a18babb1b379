#pragma once
// The per-game state the screens show.

#include <string>
#include <string_view>

namespace cvn {

enum class GameStatus { notInstalled, installing, installed, update, maintenance, comingSoon, banned };

// "notInstalled", "installing", …
std::string_view gameStatusName(GameStatus status);

// "GameStatus." followed by the value name.
std::string gameStatusText(GameStatus status);

} // namespace cvn
