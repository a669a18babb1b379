#pragma once
// The order of the library's cards: playable games first, then games still to
// install, then games not out yet; within a group the most recently played first,
// then the busiest.

#include "catalogue/game_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvn {

// 0: installed, updating, in maintenance, banned…; 1: not installed; 2: coming soon.
int libraryGroup(GameStatus status);

// Minutes ago that a last-played text such as "3 hours ago" or "Yesterday" stands
// for; 2147483646 for a text without a known word, 2147483647 for no text.
std::int64_t lastPlayedMinutes(const std::optional<std::string>& lastPlayed);

// Indexes into games in display order; equal games keep the catalogue's order. The
// player figure is the catalogue's popularity figure, not the live online count, so
// the cards keep their order while the counts come and go.
std::vector<std::size_t> libraryOrder(const std::vector<GameRecord>& games);

} // namespace cvn
