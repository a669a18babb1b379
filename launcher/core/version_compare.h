#pragma once
// Comparing dotted version texts such as "1.4.2".

#include <string_view>

namespace cvn {

// True when a is greater than b. Both are split at every "."; each piece, with
// surrounding blanks removed, is read as a decimal whole number (a piece that is not
// one counts as 0) and a missing piece on the shorter side counts as 0, so "1.10" is
// newer than "1.9" while "1.2" and "1.2.0" are equal.
bool isNewerVersion(std::string_view a, std::string_view b);

} // namespace cvn
