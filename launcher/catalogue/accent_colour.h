#pragma once
// A game's accent colour from the catalogue's "#RRGGBB" text.

#include "catalogue/game_record.h"

#include <optional>
#include <string_view>

namespace cvn {

// The first "#" becomes "FF" (opaque) and the text is read as hexadecimal, so
// "#4B3F8C" is 0xFF4B3F8C and "4B3F8C" (no "#") has alpha 0. Up to 16 digits are
// read and the low 32 bits kept, so "#FF4B3F8C" also gives 0xFF4B3F8C. None when
// the text (after the replacement) is empty, longer than 16 digits or not hexadecimal.
std::optional<ArgbColour> parseAccentColour(std::string_view text);

} // namespace cvn
