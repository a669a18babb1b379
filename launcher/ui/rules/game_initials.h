#pragma once
// The letters a game tile shows when the game has no icon image.

#include <string>

namespace cvn {

// The capital first letters of the first two words of a title: "Vexmoor Halvora" ->
// "VH", "kestrix" -> "K". Letters outside ASCII are kept as they are.
std::string gameInitials(const std::string& title);

} // namespace cvn
