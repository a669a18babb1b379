#pragma once
// Hiding the launcher's folder inside a game folder (".corvane") from file browsers.
//   Windows: sets the hidden attribute (what "attrib +h" does).
//   Linux:   nothing to do; the leading dot already hides it.

#include <filesystem>

namespace cvn::platform {

// Best effort: answers false when the attribute could not be set.
bool hideFolder(const std::filesystem::path& folder);

} // namespace cvn::platform
